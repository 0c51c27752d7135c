// Short, readable names and printouts for the cases of parameterised tests, so that a failing
// case names itself in one line (gtest names allow only letters, digits and '_').
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

// A case name from a text: letters and digits kept, the signs of the problem texts spelt out,
// anything else one '_'; at most 40 characters.
inline std::string NameFromText(std::string_view text) {
  std::string name;
  auto separate = [&name] {
    if (!name.empty() && name.back() != '_') name += '_';
  };
  for (char ch : text) {
    const char* word = nullptr;
    switch (ch) {
      case '-':
        word = "minus";
        break;
      case '+':
        word = "plus";
        break;
      case '=':
        word = "eq";
        break;
      case '.':
        word = "dot";
        break;
      case ' ':
        word = "sp";
        break;
      case '\r':
        word = "Enter";
        break;
      case '&':
        word = "amp";
        break;
      case '*':
        word = "star";
        break;
      case '$':
        word = "hex";
        break;
      case '?':
        word = "query";
        break;
      default:
        break;
    }
    if (word != nullptr) {
      separate();
      name += word;
      name += '_';
    } else if (std::isalnum(static_cast<unsigned char>(ch)) != 0) {
      name += ch;
    } else {
      separate();
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  if (name.size() > 40) name.resize(40);
  return name.empty() ? "empty" : name;
}

// The same, behind the case's index, for tables whose texts may repeat once spelt out.
inline std::string NameFromText(std::size_t index, std::string_view text) {
  return std::to_string(index) + "_" + NameFromText(text);
}

// A text as a printout shows it: quoted, control characters escaped, long ones cut short.
inline std::string ShortText(std::string_view text, std::size_t limit = 60) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == limit) {
      out += "...(" + std::to_string(text.size()) + " bytes)";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte < 32 || byte == 127) {
      const char* hex = "0123456789ABCDEF";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

}  // namespace testing_support
