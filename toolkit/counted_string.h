// CountedString: a text of at most 255 single-byte characters of code page 437.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace toolkit {

class CountedString {
 public:
  static constexpr std::size_t kMaxLength = 255;

  CountedString() = default;
  // Anything longer than 255 characters keeps its first 255.
  CountedString(std::string_view text)
      : text_(text.substr(0, kMaxLength)) {}  // NOLINT: implicit by design
  CountedString(const char* text) : CountedString(std::string_view(text)) {}         // NOLINT
  CountedString(const std::string& text) : CountedString(std::string_view(text)) {}  // NOLINT
  // A text made for it is taken over rather than copied.
  CountedString(std::string&& text) : text_(std::move(text)) {  // NOLINT
    if (text_.size() > kMaxLength) text_.resize(kMaxLength);
  }

  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  // Characters are counted from 0 here, as in C++; the routines that follow the 1-based
  // positions of the algorithms say so where they use them.
  unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(text_[i]); }
  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }
  operator std::string_view() const { return text_; }  // NOLINT

  // Appending stops silently at 255 characters.
  CountedString& operator+=(std::string_view more) {
    text_.append(more.substr(0, kMaxLength - text_.size()));
    return *this;
  }
  CountedString& operator+=(char c) {
    if (text_.size() < kMaxLength) text_.push_back(c);
    return *this;
  }
  void Truncate(std::size_t length) {
    if (length < text_.size()) text_.resize(length);
  }
  void Clear() { text_.clear(); }
  // The characters to change in place; the length stays.
  char* data() { return text_.data(); }

  friend bool operator==(const CountedString& a, const CountedString& b) = default;
  friend CountedString operator+(CountedString a, std::string_view b) { return a += b; }

 private:
  std::string text_;
};

}  // namespace toolkit
