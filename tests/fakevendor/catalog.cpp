/*
 * Builds an invented parts catalog from tables and nested value loops, and renders single parts as
 * JSON in two shapes. Catalog() runs generate() on first use and keeps the result; generate()
 * drives a Builder, whose part methods fill in a CatalogPart and hand it to finish() for stock,
 * prices and library class. The random draws come from one seeded Dice and the generated codes
 * from one counter, so the order of calls decides what each part gets.
 */
#include "fakevendor/catalog.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "value/value.hpp"

namespace fakevendor {

namespace {

using json = nlohmann::json;

// A fixed stream of pseudo-random numbers (splitmix64), so every run makes the same catalog.
class Dice {
 public:
  // The seed is the whole state, so equal seeds give equal sequences.
  explicit Dice(uint64_t seed) : s_(seed) {}
  uint64_t next() {
    // The state only steps by a constant and wraps modulo 2^64, which unsigned arithmetic defines.
    // The lines below mix a copy of it.
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1 and uses up one draw whatever n is. n must be positive, as a remainder by
  // zero is undefined.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t s_;
};

// One decade of values in each table; generate() scales them by powers of ten.
const double kE24[] = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                       3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};
const double kE12[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
const double kE6[] = {1.0, 1.5, 2.2, 3.3, 4.7, 6.8};

// The name doubles as the package text, and boardPart finds a resistor's row by it.
struct Size {
  const char* name;
  const char* power;  // resistor rating
  double basePrice;   // dollars a unit at the first break
};
const Size kResistorSizes[] = {{"0201", "50mW", 0.0009},  {"0402", "62.5mW", 0.0006}, {"0603", "100mW", 0.0007},
                               {"0805", "125mW", 0.0011}, {"1206", "250mW", 0.0016},  {"1210", "500mW", 0.0041},
                               {"2010", "750mW", 0.0062}, {"2512", "1W", 0.0094}};

// The part codes the fixture boards carry, with what the boards say about them, so prefill and
// the assembler's look-ups meet real codes. Kinds: R, C, L (inductor or bead), LED, or empty for
// an IC, connector or other named part.
struct BoardPart {
  const char* code;
  const char* kind;
  // Resistor values may leave the unit out, since boardPart adds the ohm sign. Capacitor values
  // are parsed as they stand and need theirs.
  const char* value;  // value, colour or part number
  const char* package;
};
// The order of rows matters. Each row takes draws from the shared dice, so inserting one changes
// the stock and prices of the parts after it. Generated codes stay put, because these rows bring
// their own.
const BoardPart kBoardParts[] = {
    {"C1591", "C", "100nF", "0603"},          {"C105580", "R", "5.1k", "0603"},
    {"C98190", "C", "22uF", "0805"},           {"C2922480", "C", "10uF", "0805"},
    {"C114637", "R", "8.2k", "0603"},          {"C319953", "R", "100", "0603"},
    {"C307744", "L", "3.3uH", "0805"},         {"C4190", "R", "2.2k", "0603"},
    {"C98220", "R", "10k", "0603"},            {"C5673", "C", "1uF", "0603"},
    {"C49678", "C", "100nF", "0805"},          {"C17513", "R", "1k", "0805"},
    {"C17414", "R", "10k", "0805"},            {"C138033", "R", "1M", "0402"},
    {"C138040", "R", "1.2k", "0402"},          {"C100072", "C", "100nF", "0402"},
    {"C138073", "R", "5.1k", "0402"},          {"C408142", "C", "10uF", "0805"},
    {"C471764", "R", "10k", "0402"},           {"C202394", "R", "1k", "0402"},
    {"C327139", "R", "47k", "0603"},           {"C541341", "C", "6pF", "0402"},
    {"C276273", "R", "510", "0402"},           {"C4271317", "R", "47", "0402"},
    {"C107005", "C", "33pF", "0402"},          {"C95177", "R", "0", "0603"},
    {"C858907", "R", "1M", "0603"},            {"C2649119", "L", "120Ω@100MHz", "0603"},
    {"C86816", "C", "22uF", "0805"},           {"C72038", "LED", "Yellow", "0603"},
    {"C307331", "C", "100nF", "0402"},         {"C52923", "C", "1uF", "0402"},
    {"C72041", "LED", "Blue", "0603"},         {"C1554", "C", "20pF", "0402"},
    {"C11702", "R", "1k", "0402"},             {"C25100", "R", "27", "0402"},
    {"C25905", "R", "5.1k", "0402"},           {"C125108", "LED", "Yellow", "0603"},
    {"C125107", "LED", "Red", "0603"},         {"C125109", "LED", "Blue", "0603"},
    {"C125106", "LED", "Green", "0603"},       {"C223144", "L", "1uH", "0805"},
    {"C1017", "L", "600Ω@100MHz", "0805"},     {"C2890037", "", "SK6812SIDE-A", "SMD-4P"},
    {"C428463", "", "USB4510", "SMD"},         {"C78864", "", "MMBT4403", "SOT-23"},
    {"C460314", "", "AP2114HA-3.3", "SOT-223"}, {"C62892", "", "UMH3N", "SOT-363"},
    {"C84681", "", "CH340C", "SOIC-16"},       {"C100024", "", "SN74LV1T34DBVR", "SOT-23-5"},
    {"C43656", "", "HX711", "SOP-16"},         {"C1850416", "", "VEML7700", "SMD-4P"},
    {"C293630", "", "Molex 532610371", "SMD"}, {"C21379", "", "CD4051BM96", "SOIC-16"},
    {"C6147817", "", "613012243121", "Plugin"}, {"C5288803", "", "12.0MHz crystal", "SMD3225-4P"},
    {"C3294478", "", "2x20 2.54mm pin header", "Plugin"}, {"C329185", "", "434121025816", "SMD"},
    {"C2927039", "", "TYPE-C-31-M-12", "SMD"}, {"C6961594", "", "TVS diode", "0603"},
    {"C6976938", "", "157112V12700", "SMD"},   {"C82344", "", "W25Q32JVSSIQ", "SOIC-8"},
    {"C2040", "", "RP2040", "LQFN-56"},        {"C2891732", "", "DMN2005K-7", "SOT-23"},
    {"C1884490", "", "350mA fuse", "0805"},    {"C176944", "", "AP2112K-1.8TRG1", "SOT-23-5"},
    {"C15578", "", "TLV1117LV33DCYR", "SOT-223"}, {"C3293170", "", "193-8MSR", "DIP-16"},
    {"C231329", "", "B3U-1000P", "SMD"},       {"C123899", "", "B5817WS", "SOD-323"},
    {"C269104", "", "500mA fuse", "0805"},     {"C9002", "", "12MHz crystal", "SMD3225-4P"},
    {"C47773", "", "RT9013-33GB", "SOT-23-5"}, {"C2940195", "", "W25Q64JVXGIQ", "XSON-8"},
    {"C5944186", "", "AP7375-33SA-7", "SOT-23"}, {"C202113", "", "FH12-26S-0.5SH(55)", "SMD"},
    {"C7722", "", "TPS61040DBVR", "SOT-23-5"}, {"C506794", "", "FH12A-24S-0.5SH(55)", "SMD"},
    {"C2683360", "", "KH-RJ45-58-8P8C", "Plugin"}, {"C118989", "", "22uF tantalum capacitor", "CASE-A-3216"},
    {"C83916", "", "PTS645SM43SMTR92", "SMD"}, {"C221869", "", "PTS645SK43SMTR92", "SMD"},
    {"C492406", "", "2.54mm header 7p", "Plugin"}, {"C7519", "", "USBLC6-2SC6", "SOT-23-6"},
    {"C2909295", "", "PTVS18VP1UP", "SOD-128"}, {"C116706", "", "MCP6002T-I/SN", "SOIC-8"},
    {"C480265", "", "PJ-211A", "Plugin"},      {"C492405", "", "2.54mm header 6p", "Plugin"},
    {"C2442665", "", "8MHz crystal", "SMD3225-4P"}, {"C165948", "", "TYPE-C-31-M-12", "SMD"},
    {"C67275", "", "IRLML2060TRPBF", "SOT-23"}, {"C189700", "", "Molex 532610271", "SMD"},
    {"C465012", "", "3224J-1-103E", "SMD"},    {"C169763", "", "IRLML2244TRPBF", "SOT-23"},
    {"C520634", "", "BAT60AE6327HTSA1", "SOD-323"}, {"C110055", "", "10uF tantalum capacitor", "CASE-A-3216"},
    {"C84555", "", "MMBT3904", "SOT-23"},      {"C15742", "", "STM32F405RGT6", "LQFP-64"},
    {"C2862740", "", "TPS7A2033PDBVR", "SOT-23-5"}, {"C2860134", "", "LM4991MAX/NOPB", "SOIC-8"},
    {"C636116", "", "MCP4551-103E/MS", "MSOP-8"}, {"C2135", "", "BAT54C", "SOT-23"},
    {"C506573", "", "IHLP2525CZER100M01", "SMD"}, {"C381131", "", "PJ-3136-B", "Plugin"},
    {"C470577", "", "RK097 10k potentiometer", "Plugin"}, {"C400505", "", "BSS138", "SOT-23"},
    {"C79174", "", "436351045816", "SMD"},     {"C2844924", "", "TP6841S6", "SOT-23-6"},
    {"C319133", "", "FC681465S", "SMD"},       {"C41714", "", "MAX9814ETD+T", "TDFN-14"},
    {"C75749", "", "DSUB-9 female", "Plugin"}, {"C116423", "", "470uF aluminium capacitor", "SMD,D6.3xL7.7mm"},
};

// The codes of examples/demo, made after everything else so the rest of the catalog stays as it was.
const BoardPart kDemoParts[] = {
    {"C25804", "R", "10k", "0603"},          {"C23162", "R", "4.7k", "0603"}, {"C14663", "C", "100nF", "0603"},
    {"C15850", "C", "10uF", "0805"},         {"C6186", "", "AMS1117-3.3", "SOT-223"},
    {"C20526", "", "MMBT3904", "SOT-23"},
};

// Parts the fixture boards name by part number without carrying a code.
struct NamedPart {
  // Not a unique key in the catalog: TPS61040DBVR stands both here and in kBoardParts, so it turns
  // up under more than one code.
  const char* mpn;
  const char* package;
  const char* category;
  const char* parent;
};
const NamedPart kNamedParts[] = {
    {"SN74LVC1T45DCKR", "SC-70-6", "Translators, Level Shifters", "Logic ICs"},
    {"SN74AXC1T45DBVR", "SOT-23-6", "Translators, Level Shifters", "Logic ICs"},
    {"TPS73101DBVR", "SOT-23-5", "Linear Voltage Regulators (LDO)", "Power Management ICs"},
    {"PCA6408APWR", "TSSOP-16", "I/O Expanders", "Interface ICs"},
    {"INA233AIDGSR", "VSSOP-10", "Current Sense Amplifiers", "Amplifiers"},
    {"INA260AIPWR", "TSSOP-16", "Current Sense Amplifiers", "Amplifiers"},
    {"DAC081C081CIMK/NOPB", "SOT-23-6", "Digital to Analog Converters", "Data Converters"},
    {"ESD5Z5.0T1G", "SOD-523", "ESD and Surge Protection (TVS/ESD)", "Circuit Protection"},
    {"SP3012-06UTG", "UDFN-14", "ESD and Surge Protection (TVS/ESD)", "Circuit Protection"},
    {"CDSOD323-T36S", "SOD-323", "ESD and Surge Protection (TVS/ESD)", "Circuit Protection"},
    {"BAT54CW", "SOT-323", "Schottky Diodes", "Diodes"},
    {"BAT54AW", "SOT-323", "Schottky Diodes", "Diodes"},
    {"CY7C68013A-56LTXC", "QFN-56", "USB Controllers", "Interface ICs"},
    {"ICE40HX8K-BG121", "BGA-121", "FPGAs", "Programmable Logic"},
    {"ICE40UP5K-SG48ITR", "QFN-48", "FPGAs", "Programmable Logic"},
    {"TPD3S014DBVR", "SOT-23-6", "Power Switches", "Power Management ICs"},
    {"CAT24M01XI-T2", "TSSOP-8", "EEPROM", "Memory"},
    {"BL24C256A-SFRC", "TSSOP-8", "EEPROM", "Memory"},
    {"TLV75533PDRVR", "WSON-6", "Linear Voltage Regulators (LDO)", "Power Management ICs"},
    {"TLV73312PQDRVR", "WSON-6", "Linear Voltage Regulators (LDO)", "Power Management ICs"},
    {"APX811-40UG-7", "SOT-143", "Supervisors", "Power Management ICs"},
    {"MCP1824T-2502E/OT", "SOT-23-5", "Linear Voltage Regulators (LDO)", "Power Management ICs"},
    {"EMC2101-R-ACZL-TR", "MSOP-8", "Fan Controllers", "Interface ICs"},
    {"TXB0104RGYR", "VQFN-14", "Translators, Level Shifters", "Logic ICs"},
    {"DS4432U+T&R", "MSOP-8", "Digital to Analog Converters", "Data Converters"},
    {"CSD17311Q5", "VSON-8", "MOSFETs", "Transistors"},
    {"TPS40305DRCR", "VSON-10", "DC-DC Converters", "Power Management ICs"},
    {"RT9080-33GJ5", "TSOT-23-5", "Linear Voltage Regulators (LDO)", "Power Management ICs"},
    {"ESP32-S3-WROOM-1-N8R8", "SMD", "WiFi Modules", "RF and Wireless"},
    {"MIC5258-1.2YM5-TR", "SOT-23-5", "Linear Voltage Regulators (LDO)", "Power Management ICs"},
    {"NCP752BSN33T1G", "TSOP-5", "Linear Voltage Regulators (LDO)", "Power Management ICs"},
    {"CH552E", "MSOP-10", "Microcontrollers", "Embedded Processors & Controllers"},
    {"PT2043AT6", "SOT-23-6", "Touch Sensors", "Sensors"},
    {"W25Q80DVUXIE", "USON-8", "NOR Flash", "Memory"},
    {"CAP1206-1-SL", "SOIC-14", "Touch Sensors", "Sensors"},
    {"IQS211B00000000TS", "TSOT-23-6", "Touch Sensors", "Sensors"},
    {"BSS84", "SOT-23", "MOSFETs", "Transistors"},
    {"LM358DR", "SOIC-8", "Operational Amplifiers", "Amplifiers"},
    {"LM358DT", "SOIC-8", "Operational Amplifiers", "Amplifiers"},
    {"LM358", "DIP-8", "Operational Amplifiers", "Amplifiers"},
    {"TPS61040DBVR", "SOT-23-5", "DC-DC Converters", "Power Management ICs"},
    {"CL-SB-22A-11T", "SMD", "Slide Switches", "Switches"},
    {"PJ-398SM", "Plugin", "Audio Connectors", "Connectors"},
};

// The brand is picked with below(4), so both brand tables need at least four entries, and entries
// past the fourth would not be picked until that number changes.
const char* kResistorBrands[] = {"UNI-ROYAL(Uniroyal Elec)", "YAGEO", "FOJAN", "Ralec"};
const char* kCapBrands[] = {"Samsung Electro-Mechanics", "YAGEO", "Murata Electronics", "FH(Guangdong Fenghua Advanced Tech)"};

// Four decimals match the rounding in ladder(), so a price of 0.0007 prints as "0.0007".
std::string fmtPrice(double usd) {
  char b[32];
  std::snprintf(b, sizeof b, "%.4f", usd);
  return b;
}

// A price ladder starting at `first` dollars, cheaper at every break.
std::vector<std::pair<int, double>> ladder(Dice& d, double first, int minBuy) {
  std::vector<std::pair<int, double>> out;
  double price = first;
  // finish() passes 1, 10 or 100 as minBuy. With 100 the list runs 100, 10, 100, 1000, 5000, and
  // the check below drops the second and third, leaving 100, 1000, 5000 in rising order.
  for (int b : {minBuy, 10, 100, 1000, 5000}) {
    if (!out.empty() && b <= out.back().first) continue;
    // Rounds to a hundredth of a cent and never below 0.0001, so no part is free. The running
    // price itself stays unrounded, so rounding errors do not add up from break to break.
    out.push_back({b, std::max(0.0001, std::round(price * 10000) / 10000)});
    // The factor lies between 0.70 and 0.84: a draw of 5 takes 0.0100 to 0.0075. The last break
    // draws too, which counts for the parts that follow.
    price *= 0.7 + d.below(15) / 100.0;
  }
  return out;
}

// Stock as catalogs show it: mostly plenty, some parts sold out, a few nearly so.
int stock(Dice& d) {
  // Draws 0 to 5 mean sold out and 6 to 13 leave 1 to 40 pieces. The other 86 in a hundred get
  // from 1000 up to 2,000,600, which fits an int.
  int r = d.below(100);
  if (r < 6) return 0;
  if (r < 14) return 1 + d.below(40);
  return 1000 + d.below(5000) * (1 + d.below(400));
}

std::string datasheet(const std::string& code, const std::string& mpn) {
  std::string slug;
  // Characters other than letters and digits become hyphens, so "MCP6002T-I/SN" turns into
  // "MCP6002T-I-SN". The cast is needed because isalnum is undefined for negative char values,
  // such as bytes of UTF-8 text. The code added below keeps parts with the same number apart.
  for (char c : mpn) slug += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  return "https://datasheet.example.com/" + slug + "_" + code + ".pdf";
}

// Each part method sets what is particular to its kind and ends in finish(), which appends the
// part to the list.
class Builder {
 public:
  std::vector<CatalogPart> parts;

  // The fixed seed makes the catalog repeatable; another seed would change stock, prices and
  // library classes throughout.
  Builder() : d_(20261215) {}

  // Gives C8100000, C8100007, C8100014 and so on. These lie above the highest code in the board
  // and demo tables, C6976938, so they cannot clash with those.
  std::string nextCode() { return "C" + std::to_string(8100000 + next_++ * 7); }

  void libClass(CatalogPart& p, int basicPercent) {
    // One draw settles both questions. With basicPercent 45, 0 to 44 make a base part, 45 to 54 a
    // preferred one, and the rest are neither. With 0 there are no base parts, but a tenth are
    // still preferred.
    int r = d_.below(100);
    if (r < basicPercent) p.LibType = "base";
    else if (r < basicPercent + 10) p.Preferred = true;
    p.AsmMin = p.LibType == "base" ? 1 : 20;
    // Only base parts take a draw here, for a loss of 2 to 11, so the number of draws a part uses
    // depends on its class.
    p.Loss = p.LibType == "base" ? 2 + d_.below(10) : 5;
  }

  void finish(CatalogPart& p, double basePrice, int basicPercent) {
    // Stock, ladder, datasheet and class draw in this order; reordering these lines would change
    // the whole catalog.
    p.Stock = stock(d_);
    // Decided by the base price before it is varied, so parts with equal base prices share a
    // minimum: 0.0007 gives 100, 0.03 gives 10 and 0.05 gives 1.
    p.MinBuy = basePrice < 0.005 ? 100 : basePrice < 0.05 ? 10 : 1;
    // The first price is 0.80 to 1.19 times the base price.
    p.Prices = ladder(d_, basePrice * (0.8 + d_.below(40) / 100.0), p.MinBuy);
    p.Datasheet = d_.chance(95) ? datasheet(p.Code, p.MPN) : "";
    libClass(p, basicPercent);
    // The part is moved into the list, so callers must not use it after finish().
    parts.push_back(std::move(p));
  }

  void resistor(const std::string& code, double ohms, const Size& s, int tolPct) {
    CatalogPart p;
    p.Code = code;
    std::string val = value::Format(value::Resistance, ohms);
    p.Brand = kResistorBrands[d_.below(4)];
    // The number is in hundredths of an ohm: 10 kΩ in 0603 at 1 % gives 0603WGF1000000T5E. The
    // largest generated value, 9.1 MΩ, stays below the limit of a 32-bit long.
    p.MPN = std::string(s.name) + (tolPct == 1 ? "WGF" : "WGJ") + std::to_string(static_cast<long>(ohms * 100)) + "T5E";
    p.Package = s.name;
    // Zero ohms reads as a jumper, without a tolerance in the text; the parameters below still
    // list one.
    p.Desc = ohms == 0 ? std::string(s.power) + " 0Ω Jumper Thick Film Resistor " + s.name + " Chip Resistor - Surface Mount"
                       : std::string(s.power) + " " + val + " ±" + std::to_string(tolPct) + "% ±100ppm/℃ Thick Film Resistor " +
                             s.name + " Chip Resistor - Surface Mount RoHS";
    p.Category = "Chip Resistor - Surface Mount";
    p.ParentCat = "Resistors";
    p.Params = {{"Resistance", val}, {"Tolerance", "±" + std::to_string(tolPct) + "%"}, {"Power(Watts)", s.power},
                {"Type", "Thick Film Resistors"}};
    // Anything but 1 % costs a fifth less: 0603 starts from 0.0007 at 1 % and 0.00056 at 5 %.
    finish(p, s.basePrice * (tolPct == 1 ? 1.0 : 0.8), 45);
  }

  void capacitor(const std::string& code, double farads, const std::string& size, const std::string& volts,
                 const std::string& diel) {
    CatalogPart p;
    p.Code = code;
    std::string val = value::Format(value::Capacitance, farads);
    // X7R and X5R fall through to ±10%.
    std::string tol = diel == "C0G" ? "±5%" : diel == "Y5V" ? "-20%~+80%" : diel == "Z5U" ? "±20%" : "±10%";
    p.Brand = kCapBrands[d_.below(4)];
    // Takes two digits of the size, one letter of the dielectric, the picofarads, and the voltage
    // without its last character. So 0603 X7R at 50V begins CL06X and ends K50NNNC. The voltage
    // text must end in a one-letter unit.
    p.MPN = "CL" + size.substr(0, 2) + diel.substr(0, 1) + std::to_string(static_cast<long>(farads * 1e12)) + "K" +
            volts.substr(0, volts.size() - 1) + "NNNC";
    p.Package = size;
    p.Desc = val + " " + tol + " " + volts + " Ceramic Capacitor " + diel + " " + size;
    p.Category = "Multilayer Ceramic Capacitors MLCC - SMD/SMT";
    p.ParentCat = "Capacitors";
    p.Params = {{"Capacitance", val}, {"Voltage Rated", volts}, {"Tolerance", tol}, {"Temperature Coefficient", diel}};
    // The price rises by 300 dollars a farad: 10 µF in 0805 is 0.0008 + 0.003 + 0.002 = 0.0058.
    double base = 0.0008 + farads * 300 + (size == "1206" ? 0.004 : size == "0805" ? 0.002 : 0);
    // A zero share keeps Y5V and Z5U out of the base parts, though they can still be preferred.
    finish(p, std::min(base, 0.4), diel == "Y5V" || diel == "Z5U" ? 0 : 40);
  }

  void inductor(const std::string& code, const std::string& text, const std::string& size, bool bead) {
    CatalogPart p;
    p.Code = code;
    p.Brand = bead ? "Murata Electronics" : "Sunlord";
    // The list's length serves as a running number. It grows with every part, so no two inductors
    // or beads share one, but it shifts when parts are added earlier.
    p.MPN = (bead ? "BLM" : "SWPA") + size + "-" + std::to_string(parts.size());
    p.Package = size;
    p.Desc = bead ? text + " Ferrite Bead " + size : text + " ±20% Power Inductor " + size;
    p.Category = bead ? "Ferrite Beads" : "Inductors (SMD)";
    p.ParentCat = "Inductors, Coils, Chokes";
    p.Params = {{bead ? "Impedance @ Frequency" : "Inductance", text}};
    finish(p, bead ? 0.004 : 0.03, 30);
  }

  void led(const std::string& code, const std::string& colour, const std::string& size) {
    CatalogPart p;
    p.Code = code;
    p.Brand = "Hubei KENTO Elec";
    // Red in 0603 gives KT-0603R. The generated colours all start with different letters; two
    // board LEDs of one size and colour share a number.
    p.MPN = "KT-" + size + colour.substr(0, 1);
    p.Package = size;
    p.Desc = colour + " " + size + " Light Emitting Diodes (LED) RoHS";
    p.Category = "Light Emitting Diodes (LED)";
    p.ParentCat = "Optoelectronics";
    p.Params = {{"Emitted Color", colour}};
    finish(p, 0.008, 50);
  }

  void named(const std::string& code, const std::string& mpn, const std::string& package, const std::string& category,
             const std::string& parent) {
    CatalogPart p;
    p.Code = code;
    p.MPN = mpn;
    p.Brand = "Texas Instruments";
    p.Package = package;
    p.Desc = mpn + " " + category + " " + package;
    p.Category = category;
    p.ParentCat = parent;
    // Draws a base price of 0.05 to 3.04 dollars before finish() makes its own draws. That is
    // never under 0.05, so named parts have a minimum purchase of 1.
    finish(p, 0.05 + d_.below(300) / 100.0, 8);
  }

  void boardPart(const BoardPart& b) {
    // Made a std::string so that the comparisons below look at the text, not at pointers.
    std::string kind = b.kind;
    // Board values often leave the unit out ("100", "5.1k"); the kind is known here.
  value::Parsed v = value::ExtractValue(std::string(b.value) + (kind == "R" ? "Ω" : ""));
    if (kind == "R") {
      // The part is added only when its package matches a row, and always at 1 %. A value that
      // cannot be read counts as 0 ohms and gives a jumper.
      for (const Size& s : kResistorSizes)
        if (b.package == std::string(s.name)) resistor(b.code, v.Found ? v.Magnitude : 0, s, 1);
    } else if (kind == "C") {
      // Up to 1 nF counts as C0G, so 33pF is C0G and 100nF is X7R.
      capacitor(b.code, v.Magnitude, b.package, "50V", v.Magnitude <= 1e-9 ? "C0G" : "X7R");
    } else if (kind == "L") {
      // An @ marks an impedance at a frequency, hence a bead: "120Ω@100MHz" is one, "3.3uH" is
      // not.
      inductor(b.code, b.value, b.package, std::string(b.value).find('@') != std::string::npos);
    } else if (kind == "LED") {
      led(b.code, b.value, b.package);
    } else {
      // The table holds no category for these parts, so they share a general one.
      named(b.code, b.value, b.package, "Other", "Components");
    }
  }

 private:
  Dice d_;
  // Counts codes handed out, not parts; parts that bring their own code leave it alone.
  int next_ = 0;
};

std::vector<CatalogPart> generate() {
  Builder b;
  for (const BoardPart& p : kBoardParts) b.boardPart(p);
  // Resistors: E24 from 1 Ω to 9.1 MΩ in every size at 1 %, the common sizes at 5 % too, and jumpers.
  for (const Size& s : kResistorSizes) {
    b.resistor(b.nextCode(), 0, s, 5);
    // Seven decades of 24 values make 168 per size, from 1 Ω to 9.1 MΩ. With the jumper that is
    // 169 parts, or 337 in the sizes that also come at 5 %.
    for (int dec = 0; dec <= 6; ++dec)
      for (double e : kE24) {
        double ohms = e * std::pow(10.0, dec);
        b.resistor(b.nextCode(), ohms, s, 1);
        std::string n = s.name;
        if (n == "0402" || n == "0603" || n == "0805") b.resistor(b.nextCode(), ohms, s, 5);
      }
  }
  // Capacitors: E12 picofarads in C0G, E6 from 1 nF to 100 µF in X7R/X5R, within what each size holds,
  // with the unstable dielectrics on the common decoupling values.
  const char* capSizes[] = {"0201", "0402", "0603", "0805", "1206"};
  // Matched to capSizes by index, so both tables and the loop bound of 5 must change together.
  const double maxFarads[] = {1e-6, 10e-6, 22e-6, 47e-6, 100e-6};
  for (int si = 0; si < 5; ++si) {
    std::string size = capSizes[si];
    // Runs from 1 pF to 820 pF; the next loop takes over at 1 nF.
    for (int dec = -12; dec <= -10; ++dec)
      for (double e : kE12) {
        double f = e * std::pow(10.0, dec);
        b.capacitor(b.nextCode(), f, size, "50V", "C0G");
        if (size != "0201") b.capacitor(b.nextCode(), f, size, "100V", "C0G");
      }
    for (int dec = -9; dec <= -4; ++dec)
      for (double e : kE6) {
        double f = e * std::pow(10.0, dec);
        // The extra 0.1 % absorbs floating-point error in e * pow, so a value equal to the limit,
        // such as 22 µF in 0603, is kept.
        if (f > maxFarads[si] * 1.001) continue;
        // 1.01e-6 lies between 1 µF and the next step, 1.5 µF, so 1 µF falls on the lower side
        // despite rounding.
        if (f <= 1.01e-6) {
          b.capacitor(b.nextCode(), f, size, "16V", "X7R");
          b.capacitor(b.nextCode(), f, size, "50V", "X7R");
        }
        // 10 µF in 0805 gets four parts: X5R at 10V here, X5R at 25V from the next line, then Y5V
        // and Z5U.
        b.capacitor(b.nextCode(), f, size, f > 1.01e-6 ? "10V" : "25V", "X5R");
        if (f >= 4.7e-6) b.capacitor(b.nextCode(), f, size, "25V", "X5R");
        // The exact comparison works because e comes straight from the table. It selects 100 nF, 1
        // µF, 10 µF and 100 µF, as far as the size allows.
        if (e == 1.0 && f >= 1e-7) {
          b.capacitor(b.nextCode(), f, size, "16V", "Y5V");
          b.capacitor(b.nextCode(), f, size, "50V", "Z5U");
        }
      }
  }
  // Inductors and ferrite beads.
  for (const char* size : {"0402", "0603", "0805", "1210"}) {
    // Runs from 1 nH to 68 µH, except that 0402 leaves out what is above 1 µH.
    for (int dec = -9; dec <= -5; ++dec)
      for (double e : kE6) {
        double h = e * std::pow(10.0, dec);
        if (std::string(size) == "0402" && h > 1e-6) continue;
        b.inductor(b.nextCode(), value::Format(value::Inductance, h), size, false);
      }
    for (const char* z : {"30Ω@100MHz", "120Ω@100MHz", "600Ω@100MHz", "1kΩ@100MHz"}) b.inductor(b.nextCode(), z, size, true);
  }
  for (const char* size : {"0402", "0603", "0805"})
    for (const char* colour : {"Red", "Green", "Blue", "Yellow", "White", "Orange", "Pink"}) b.led(b.nextCode(), colour, size);
  // Each row makes two parts with their own codes, the second with "-TR" added to the number.
  for (const NamedPart& n : kNamedParts) {
    b.named(b.nextCode(), n.mpn, n.package, n.category, n.parent);
    b.named(b.nextCode(), std::string(n.mpn) + "-TR", n.package, n.category, n.parent);
  }
  for (const BoardPart& p : kDemoParts) b.boardPart(p);
  // parts is a member, not a local variable, so without std::move the whole list would be copied.
  return std::move(b.parts);
}

json pricesLCSC(const CatalogPart& p) {
  // Starting from an array makes an empty list come out as [] instead of null.
  json out = json::array();
  for (const auto& [l, usd] : p.Prices)
    out.push_back({{"ladder", l}, {"productPrice", fmtPrice(usd)}, {"usdPrice", usd}, {"currencySymbol", "$"}});
  return out;
}

}  // namespace

const std::vector<CatalogPart>& Catalog() {
  // A function-local static is built once, even when several threads call first, and the returned
  // reference stays valid until program exit.
  static const std::vector<CatalogPart> parts = generate();
  return parts;
}

std::string LCSCProduct(const CatalogPart& p) {
  // Parts made by named() have no parameters; the explicit array gives them [] instead of null.
  json params = json::array();
  for (const auto& [n, v] : p.Params) params.push_back({{"paramNameEn", n}, {"paramValueEn", v}});
  json j = {{"productCode", p.Code},
            {"productModel", p.MPN},
            {"brandNameEn", p.Brand},
            {"productIntroEn", p.Desc},
            {"productNameEn", p.MPN},
            {"encapStandard", p.Package},
            {"catalogName", p.Category},
            {"parentCatalogName", p.ParentCat},
            {"pdfUrl", p.Datasheet},
            {"productImageUrl", ""},
            {"stockNumber", p.Stock},
            {"minBuyNumber", p.MinBuy},
            {"maxBuyNumber", -1},
            {"productPriceList", pricesLCSC(p)},
            {"paramVOList", params}};
  // dump() throws on invalid UTF-8, so text with signs such as Ω or ± must reach it whole, never
  // cut inside a character.
  return j.dump();
}

std::string JLCPCBComponent(const CatalogPart& p) {
  json prices = json::array();
  for (size_t i = 0; i < p.Prices.size(); ++i) {
    // A range ends one below the next break, and -1 marks the open last one: breaks 100, 1000,
    // 5000 give 100 to 999, 1000 to 4999, and 5000 up. This relies on the rising order ladder()
    // keeps.
    int end = i + 1 < p.Prices.size() ? p.Prices[i + 1].first - 1 : -1;
    prices.push_back({{"startNumber", p.Prices[i].first}, {"endNumber", end}, {"productPrice", p.Prices[i].second}});
  }
  json attrs = json::array();
  for (const auto& [n, v] : p.Params) attrs.push_back({{"attribute_name_en", n}, {"attribute_value_name", v}});
  // Here the narrower category goes under firstSortName and its parent under secondSortName.
  // Prices are plain numbers, while the other shape also carries them as text.
  json j = {{"componentCode", p.Code},
            {"componentModelEn", p.MPN},
            {"componentBrandEn", p.Brand},
            {"componentSpecificationEn", p.Package},
            {"describe", p.Desc},
            {"dataManualUrl", p.Datasheet},
            {"stockCount", p.Stock},
            {"firstSortName", p.Category},
            {"secondSortName", p.ParentCat},
            {"minPurchaseNum", p.MinBuy},
            {"componentLibraryType", p.LibType},
            {"preferredComponentFlag", p.Preferred},
            {"leastPatchNumber", p.AsmMin},
            {"lossNumber", p.Loss},
            {"componentPrices", prices},
            {"buyComponentPrices", json::array()},
            {"attributes", attrs}};
  return j.dump();
}

}  // namespace fakevendor
