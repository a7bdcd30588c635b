# fish completion for taldrun: commands, flags, catalog names and design paths.

# The command word (check or export) when the command line has one.
function __taldrun_command
    set -l words (commandline -opc)
    if test (count $words) -ge 2; and contains -- $words[2] check export
        echo $words[2]
    end
end

function __taldrun_is
    test "$(__taldrun_command)" = "$argv[1]"
end

# Folders, and files with one of the given extensions in any case.
function __taldrun_files
    set -l token (commandline -ct)
    for f in $token*
        if test -d $f
            echo $f/
            continue
        end
        set -l lower (string lower -- $f)
        for ext in $argv
            if string match -q -- "*.$ext" $lower
                echo $f
                break
            end
        end
    end
end

complete -c taldrun -f
complete -c taldrun -n 'test (count (commandline -opc)) -eq 1' -a check -d 'check the order without a terminal'
complete -c taldrun -n 'test (count (commandline -opc)) -eq 1' -a export -d 'write the order package'
complete -c taldrun -a '(__taldrun_files kicad_pcb kicad_pro csv tsv)'

# The interactive program
complete -c taldrun -n '__taldrun_is ""' -o project -x -a '(__taldrun_files kicad_pcb kicad_pro csv tsv)' -d 'a .kicad_pcb, a project folder or .kicad_pro, or a BOM .csv'
complete -c taldrun -n '__taldrun_is ""' -o version -d 'print version and exit'

# Both
complete -c taldrun -o cpl -x -a '(__taldrun_files csv tsv)' -d 'placement .csv to pair with a BOM .csv'
complete -c taldrun -o source -x -a 'lcsc jlcpcb' -d 'catalog to use'
complete -c taldrun -o help -d 'print the usage'

# check and export
complete -c taldrun -n 'not __taldrun_is ""' -o boards -x -d 'number of boards to order'
complete -c taldrun -n 'not __taldrun_is ""' -o json -d 'print one JSON document instead of text'
complete -c taldrun -n 'not __taldrun_is ""' -o offline -d 'use only cached vendor replies'
complete -c taldrun -n 'not __taldrun_is ""' -o allow-stale -d 'accept cached records past their freshness window as checked'
complete -c taldrun -n 'not __taldrun_is ""' -o allow-unchecked -d 'name line items that could not be verified without failing for them'
complete -c taldrun -n 'not __taldrun_is ""' -o timeout -x -d 'seconds the vendor look-ups may take in all'
complete -c taldrun -n '__taldrun_is export' -o o -x -a '(__taldrun_files zip)' -d 'the order .zip to write'
complete -c taldrun -n '__taldrun_is export' -o force -d 'write the order even while issues are open'
