// Strings, the exception base and the event type of the class library.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

// Reference-counted string of the design; here a value string holding UTF-8 text.
class AnsiString {
 public:
  AnsiString() = default;
  AnsiString(const char* text) : text_(text ? text : "") {}
  AnsiString(const char* bytes, std::size_t count) : text_(bytes, count) {}
  AnsiString(std::string text) : text_(std::move(text)) {}

  const char* c_str() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  int Length() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  // One-based, as the design counts; clipped to the string.
  AnsiString SubString(int index, int count) const;
  // Replaces the content by the formatted text; returns *this.
  AnsiString& sprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  AnsiString& operator+=(const AnsiString& other) {
    text_ += other.text_;
    return *this;
  }
  friend AnsiString operator+(AnsiString left, const AnsiString& right) { return left += right; }
  friend AnsiString operator+(const char* left, const AnsiString& right) {
    return AnsiString(left) += right;
  }
  friend bool operator==(const AnsiString& left, const AnsiString& right) {
    return left.text_ == right.text_;
  }

 private:
  std::string text_;
};

AnsiString IntToStr(int value);

class TObject {
 public:
  virtual ~TObject() = default;
};

// The root of the class library's exception family.
class Exception : public std::exception {
 public:
  explicit Exception(const AnsiString& message) : Message(message) {}
  const char* what() const noexcept override { return Message.c_str(); }

  AnsiString Message;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Binds a member handler to an event: OnClick = Handler(this, &TForm1::Button1Click).
template <class C>
TNotifyEvent Handler(C* object, void (C::*method)(TObject*)) {
  return [object, method](TObject* sender) { (object->*method)(sender); };
}
