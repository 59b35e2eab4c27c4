// The POV-Ray switch translation: whatever an option file holds, POV-Ray 3.7
// gets nothing it refuses ("Problem with option setting"). The model below
// is what the installed POV-Ray 3.7 takes, switch by switch.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "host/povray.h"

namespace {

using fuzzsupport::Check;

// An empty string is refused, so a switch that needs a number fails the model when nothing follows
// it.
bool Digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits with at most one point, one digit at least.
bool Decimal(std::string_view s) {
  // Points and digits are counted apart, so "5." and ".5" pass, while "." has no digit and "1.2.3"
  // has two points.
  int points = 0, digits = 0;
  for (char c : s) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return points <= 1 && digits > 0;
}

// A path as POV-Ray 3.7 reads it: plain signs only, or in quotes.
bool PathArgument(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    // The quotes must hold at least one character and no further quote: a pair with nothing
    // between them has size 2 and is refused.
    return s.substr(1, s.size() - 2).find('"') == std::string_view::npos && s.size() > 2;
  }
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("/._-+,~", c) == nullptr) {
      return false;
    }
  }
  return true;
}

// True for an empty string too, which is what lets a bare "+D" through in Taken.
bool Alnum(std::string_view s) {
  for (char c : s) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool Taken(const std::string& arg) {
  // A zero byte has to be refused here: the strchr in PathArgument would find it as the end of its
  // list of signs and let it pass.
  if (arg.find('\0') != std::string::npos || arg.size() < 2) return false;
  std::string key;
  for (char c : arg) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string_view k = key;
  // Switches are matched in capitals, but the rest is cut from the argument as written. Both have
  // the same length, so one offset serves both.
  const std::string_view original = arg;
  for (const char* bare : {"-D", "-F", "+V", "-V", "+C", "-C", "+P", "-P", "+X", "-X", "-A", "-MB",
                           "+A", "+F"}) {
    if (k == bare) return true;
  }
  // Matches a switch by its prefix and leaves in *rest what follows it; *rest is untouched when
  // the prefix differs.
  auto after = [&](const char* prefix, std::string_view* rest) {
    const std::size_t n = std::strlen(prefix);
    if (k.compare(0, n, prefix) != 0) return false;
    *rest = original.substr(n);
    return true;
  };
  std::string_view rest;
  if (after("+SR", &rest) || after("+SC", &rest) || after("+MB", &rest)) return Digits(rest);
  if (after("+ER", &rest) || after("+EC", &rest)) return Digits(rest) || Decimal(rest);
  if (after("+MV", &rest)) return Decimal(rest);
  // The zero belongs to the prefix: "+A0.3" leaves ".3", which is a decimal, while "+A0" leaves
  // nothing and is refused.
  if (after("+A0", &rest)) return Decimal(rest);
  if (after("+I", &rest) || after("+O", &rest) || after("+L", &rest)) return PathArgument(rest);
  // Must come before "+W", which would match "+WT4" as well and refuse its rest "T4" as no number.
  if (after("+WT", &rest)) return Digits(rest);
  if (after("+W", &rest) || after("+H", &rest) || after("+Q", &rest) || after("+R", &rest)) {
    return Digits(rest);
  }
  if (after("+J", &rest) || after("+K", &rest)) return Decimal(rest);
  if (after("+D", &rest)) return rest.size() <= 2 && Alnum(rest);
  if (after("+F", &rest)) {
    // rest[0] exists here, because a bare "+F" was already taken by the list above.
    return std::strchr("TCNPJEH", std::toupper(static_cast<unsigned char>(rest[0]))) != nullptr &&
           (rest.size() == 1 || Digits(rest.substr(1)));
  }
  return false;
}

// Drive C: is /h/c, the current directory C:\POV; drive Q: cannot be reached.
std::string HostPath(const std::string& dos) {
  // For example, "A.POV" becomes "\POV\A.POV" and then "/h/c/POV/A.POV"; "C:\X\A.POV" becomes
  // "/h/c/X/A.POV".
  std::string p = dos;
  if (p.size() >= 2 && (p[0] == 'Q' || p[0] == 'q') && p[1] == ':') return "";
  if (p.size() >= 2 && p[1] == ':') {
    p = p.substr(2);
  } else if (p.empty() || p[0] != '\\') {
    p = "\\POV\\" + p;
  }
  for (char& c : p) c = c == '\\' ? '/' : c;
  return "/h/c" + p;
}

std::string PicturePath(const std::string& dos, std::string* refused) {
  // Cleared first, so that a reason left from an earlier call does not refuse this name.
  refused->clear();
  if (!dos.empty() && dos.back() == '\\') *refused = "names a directory, not a file";
  return refused->empty() ? HostPath(dos) : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > 4096) return 0;
  host::PovPlace place;
  place.show_window = (data[0] & 1) != 0;  // whether someone sees POV-Ray's window
  place.current_dir = "/h/c/POV";
  place.picture_dir = "/h/r";
  place.host_path = HostPath;
  place.picture_path = PicturePath;
  // The first byte was spent on the window flag; an input of one byte gives an empty option text.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const host::PovTranslation t = host::pov_translate(host::pov_option_words(text), place);
  if (!t.error.empty()) return 0;  // nothing is run
  for (const std::string& arg : t.args) {
    Check(Taken(arg), "POV-Ray 3.7 refuses the argument '" + arg + "'");
  }
  return 0;
}
