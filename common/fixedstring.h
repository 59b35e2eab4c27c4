// A fixed-size text field: N characters of storage, terminator included, with
// bounded assignment so that no copy can run past the field.
#pragma once

#include <cstddef>
#include <cstring>

template <std::size_t N>
struct FixedString {
  static_assert(N >= 1, "a field holds at least its terminator");
  char buf[N];

  static constexpr std::size_t capacity() { return N - 1; }

  FixedString() { buf[0] = '\0'; }
  FixedString(const char* s) { assign(s); }  // NOLINT: fields take plain text
  template <std::size_t M>
  FixedString(const FixedString<M>& other) {  // NOLINT
    assign(other.buf);
  }

  FixedString& operator=(const char* s) {
    assign(s);
    return *this;
  }
  template <std::size_t M>
  FixedString& operator=(const FixedString<M>& other) {
    assign(other.buf);
    return *this;
  }

  // Copies at most capacity() characters of s; a null s empties the field.
  void assign(const char* s) {
    if (s == nullptr) {
      buf[0] = '\0';
      return;
    }
    std::size_t n = strnlen(s, N - 1);
    std::memmove(buf, s, n);
    buf[n] = '\0';
  }
  // Appends as much of s as fits.
  void append(const char* s) {
    if (s == nullptr) return;
    std::size_t len = size();
    std::size_t n = strnlen(s, N - 1 - len);
    std::memmove(buf + len, s, n);
    buf[len + n] = '\0';
  }
  FixedString& operator+=(const char* s) {
    append(s);
    return *this;
  }

  std::size_t size() const { return strnlen(buf, N); }
  bool empty() const { return buf[0] == '\0'; }
  void clear() { buf[0] = '\0'; }
  const char* c_str() const { return buf; }
  char* data() { return buf; }
  operator const char*() const { return buf; }  // NOLINT: reads like the text it holds
  char& operator[](std::size_t i) { return buf[i]; }
  const char& operator[](std::size_t i) const { return buf[i]; }
  bool operator==(const char* s) const { return s != nullptr && std::strcmp(buf, s) == 0; }
};
