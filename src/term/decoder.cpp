#include "term/decoder.hpp"

#include <termkey.h>

#include <cctype>
#include <cstring>

namespace term {
namespace {

// libtermkey's own queue holds 256 bytes; a burst of mouse motion or a paste is larger.
constexpr size_t kBufferSize = 64 * 1024;

// Under TERM=xterm* terminfo names "\e[M" as key_mouse; libtermkey would then treat the start of
// every SGR mouse report as that key and leak the rest as typed text. The CSI driver decodes
// both mouse encodings itself, so the terminfo entry is dropped before the instance starts.
const char* dropKeyMouse(const char* name, const char* value, void*) {
  return std::strcmp(name, "key_mouse") == 0 ? nullptr : value;
}

std::string modifierPrefix(int mods) {
  std::string p;
  if (mods & TERMKEY_KEYMOD_ALT) p += "alt+";
  if (mods & TERMKEY_KEYMOD_CTRL) p += "ctrl+";
  if (mods & TERMKEY_KEYMOD_SHIFT) p += "shift+";
  return p;
}

// Keypad keys that type a character when the keypad is in application mode.
const char* keypadText(TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_KP0: return "0";
    case TERMKEY_SYM_KP1: return "1";
    case TERMKEY_SYM_KP2: return "2";
    case TERMKEY_SYM_KP3: return "3";
    case TERMKEY_SYM_KP4: return "4";
    case TERMKEY_SYM_KP5: return "5";
    case TERMKEY_SYM_KP6: return "6";
    case TERMKEY_SYM_KP7: return "7";
    case TERMKEY_SYM_KP8: return "8";
    case TERMKEY_SYM_KP9: return "9";
    case TERMKEY_SYM_KPPLUS: return "+";
    case TERMKEY_SYM_KPMINUS: return "-";
    case TERMKEY_SYM_KPMULT: return "*";
    case TERMKEY_SYM_KPDIV: return "/";
    case TERMKEY_SYM_KPCOMMA: return ",";
    case TERMKEY_SYM_KPPERIOD: return ".";
    case TERMKEY_SYM_KPEQUALS: return "=";
    default: return nullptr;
  }
}

std::string symName(TermKey* tk, TermKeySym sym) {
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL: return "backspace";
    case TERMKEY_SYM_TAB: return "tab";
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER: return "enter";
    case TERMKEY_SYM_ESCAPE: return "esc";
    case TERMKEY_SYM_SPACE: return "space";
    case TERMKEY_SYM_UP: return "up";
    case TERMKEY_SYM_DOWN: return "down";
    case TERMKEY_SYM_LEFT: return "left";
    case TERMKEY_SYM_RIGHT: return "right";
    // VT220-style terminals (and xterm's terminfo) send Find and Select for Home and End.
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND: return "home";
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT: return "end";
    case TERMKEY_SYM_PAGEUP: return "pgup";
    case TERMKEY_SYM_PAGEDOWN: return "pgdown";
    case TERMKEY_SYM_INSERT: return "insert";
    case TERMKEY_SYM_DELETE: return "delete";
    case TERMKEY_SYM_BEGIN: return "begin";
    default: break;
  }
  const char* name = termkey_get_keyname(tk, sym);
  std::string out = name ? name : "unknown";
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

KeyMsg unicodeKey(const TermKeyKey& key) {
  std::string utf8 = key.utf8;
  int mods = key.modifiers;
  if (key.code.codepoint == ' ') {
    if (mods & TERMKEY_KEYMOD_CTRL) return {modifierPrefix(mods & ~TERMKEY_KEYMOD_CTRL) + "ctrl+@", ""};
    if (mods == 0) return {"space", " "};
    return {modifierPrefix(mods) + "space", ""};
  }
  // Shift is already in the character ("A"); only alt and ctrl make a keystroke name.
  mods &= ~TERMKEY_KEYMOD_SHIFT;
  if (mods == 0) return {utf8, utf8};
  return {modifierPrefix(mods) + utf8, ""};
}

}  // namespace

struct Decoder::Impl {
  TermKey* tk = nullptr;
  bool inPaste = false;
  std::string paste;

  ~Impl() {
    if (tk) termkey_destroy(tk);
  }

  // Appends the event for one key, or nothing for reports the application has no use for.
  void add(const TermKeyKey& key, std::vector<Event>& out) {
    // Some malformed control strings come back with a type outside the enumeration; read it as
    // a plain number so such keys are skipped without undefined behaviour.
    int type;
    std::memcpy(&type, &key.type, sizeof type);
    if (type == TERMKEY_TYPE_UNKNOWN_CSI) {
      long args[4];
      size_t nargs = 4;
      unsigned long cmd = 0;
      if (termkey_interpret_csi(tk, &key, args, &nargs, &cmd) == TERMKEY_RES_KEY && cmd == '~' && nargs >= 1) {
        if (args[0] == 200) {
          inPaste = true;
          paste.clear();
        } else if (args[0] == 201 && inPaste) {
          inPaste = false;
          out.emplace_back(PasteMsg{std::move(paste)});
          paste.clear();
        }
      }
      return;
    }
    if (inPaste) {
      addPasted(key, type);
      return;
    }
    switch (type) {
      case TERMKEY_TYPE_UNICODE:
        if (key.utf8[0] != '\0' || key.code.codepoint == ' ') out.emplace_back(unicodeKey(key));
        return;
      case TERMKEY_TYPE_FUNCTION:
        out.emplace_back(KeyMsg{modifierPrefix(key.modifiers) + "f" + std::to_string(key.code.number), ""});
        return;
      case TERMKEY_TYPE_KEYSYM: {
        int symValue;
        std::memcpy(&symValue, &key.code.sym, sizeof symValue);
        if (symValue <= TERMKEY_SYM_NONE || symValue >= TERMKEY_N_SYMS) return;
        auto sym = static_cast<TermKeySym>(symValue);
        if (const char* t = keypadText(sym); t && key.modifiers == 0) {
          out.emplace_back(KeyMsg{t, t});
          return;
        }
        if (sym == TERMKEY_SYM_SPACE && key.modifiers == 0) {
          out.emplace_back(KeyMsg{"space", " "});
          return;
        }
        out.emplace_back(KeyMsg{modifierPrefix(key.modifiers) + symName(tk, sym), ""});
        return;
      }
      case TERMKEY_TYPE_MOUSE:
        addMouse(key, out);
        return;
      default:
        return;  // cursor position and mode reports, DCS/OSC strings
    }
  }

  void addPasted(const TermKeyKey& key, int type) {
    if (type == TERMKEY_TYPE_UNICODE) {
      if (key.modifiers & TERMKEY_KEYMOD_CTRL) return;
      paste += key.utf8;
    } else if (type == TERMKEY_TYPE_KEYSYM) {
      int sym;
      std::memcpy(&sym, &key.code.sym, sizeof sym);
      if (sym == TERMKEY_SYM_ENTER) paste += '\n';
      if (sym == TERMKEY_SYM_TAB) paste += '\t';
      if (sym == TERMKEY_SYM_SPACE) paste += ' ';
    }
  }

  void addMouse(const TermKeyKey& key, std::vector<Event>& out) {
    TermKeyMouseEvent ev = TERMKEY_MOUSE_UNKNOWN;
    int button = 0, line = 0, col = 0;
    if (termkey_interpret_mouse(tk, &key, &ev, &button, &line, &col) != TERMKEY_RES_KEY) return;
    MouseMsg m;
    m.X = col - 1;
    m.Y = line - 1;
    m.Alt = key.modifiers & TERMKEY_KEYMOD_ALT;
    m.Ctrl = key.modifiers & TERMKEY_KEYMOD_CTRL;
    m.Shift = key.modifiers & TERMKEY_KEYMOD_SHIFT;
    switch (button) {
      case 1: m.Button = MouseButton::Left; break;
      case 2: m.Button = MouseButton::Middle; break;
      case 3: m.Button = MouseButton::Right; break;
      case 4: m.Button = MouseButton::WheelUp; break;
      case 5: m.Button = MouseButton::WheelDown; break;
      default: m.Button = MouseButton::None; break;
    }
    switch (ev) {
      case TERMKEY_MOUSE_PRESS: m.Action = MouseAction::Press; break;
      case TERMKEY_MOUSE_DRAG: m.Action = MouseAction::Motion; break;
      case TERMKEY_MOUSE_RELEASE: m.Action = MouseAction::Release; break;
      default: return;  // horizontal wheel and other buttons libtermkey cannot name
    }
    if (m.Action == MouseAction::Press && m.Button == MouseButton::None) return;
    if (m.X < 0 || m.Y < 0) return;
    out.emplace_back(m);
  }
};

Decoder::Decoder(const std::string& termType) : impl_(std::make_unique<Impl>()) {
  const int flags = TERMKEY_FLAG_NOSTART | TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS;
  impl_->tk = termkey_new_abstract(termType.empty() ? "xterm" : termType.c_str(), flags);
  if (!impl_->tk) impl_->tk = termkey_new_abstract("xterm", flags);
  if (!impl_->tk) return;  // out of memory: Feed then drops input rather than crash
  termkey_hook_terminfo_getstr(impl_->tk, dropKeyMouse, nullptr);
  termkey_start(impl_->tk);
  termkey_set_canonflags(impl_->tk, termkey_get_canonflags(impl_->tk) | TERMKEY_CANON_DELBS);
  termkey_set_buffer_size(impl_->tk, kBufferSize);
}

Decoder::~Decoder() = default;

void Decoder::Feed(std::string_view bytes) {
  if (!impl_->tk) return;
  push(filter_.Pass(bytes));
}

void Decoder::push(std::string_view bytes) {
  while (!bytes.empty()) {
    size_t n = termkey_push_bytes(impl_->tk, bytes.data(), bytes.size());
    bytes.remove_prefix(n);
    drain(false);
    if (n == 0) drain(true);  // a full buffer holding one endless sequence: give it up as it stands
  }
}

void Decoder::drain(bool force) {
  TermKeyKey key;
  pending_ = false;
  for (;;) {
    // Some malformed input yields a key whose fields libtermkey never fills in.
    std::memset(&key, 0, sizeof key);
    TermKeyResult r = force ? termkey_getkey_force(impl_->tk, &key) : termkey_getkey(impl_->tk, &key);
    if (r == TERMKEY_RES_KEY) {
      impl_->add(key, events_);
      continue;
    }
    pending_ = r == TERMKEY_RES_AGAIN;
    return;
  }
}

std::vector<Event> Decoder::Take() {
  std::vector<Event> out;
  out.swap(events_);
  return out;
}

std::chrono::milliseconds Decoder::WaitTime() const {
  return std::chrono::milliseconds(impl_->tk ? termkey_get_waittime(impl_->tk) : 0);
}

std::vector<Event> Decoder::Flush() {
  if (!impl_->tk) return Take();
  push(filter_.Flush());
  drain(true);
  return Take();
}

}  // namespace term
