// What a fallible call of the library gives back: its value, or the error that kept it from one.
// The one convention of the library's calls that can fail (a file opened, read or written, the
// terminal's output, the trace's file, a sink's emit): Result<T>, or Result<void> where there is
// no value; never -1 with errno, a bool with errno, or the reason in an out-parameter.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace textscreen {

// Why a call failed: the errno value it met, and words of its own where strerror's would not say
// it ("A symbolic link", "Larger than 64 MB"). Made of an errno alone it allocates nothing, so a
// signal handler may return one.
struct Error {
    int code = 0;       // an errno value; 0 where the words alone say why
    std::string words;  // empty: strerror(code)

    std::string text() const { return words.empty() ? std::strerror(code) : words; }
};

template <typename T>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    explicit operator bool() const { return v_.index() == 0; }
    T& operator*() { return std::get<0>(v_); }
    const T& operator*() const { return std::get<0>(v_); }
    T* operator->() { return &std::get<0>(v_); }
    const T* operator->() const { return &std::get<0>(v_); }
    // Only where the call failed.
    const Error& error() const { return std::get<1>(v_); }
    // The error's words, or "" where the call succeeded.
    std::string why() const { return *this ? std::string() : error().text(); }

  private:
    std::variant<T, Error> v_;
};

template <>
class Result<void> {
  public:
    Result() = default;
    Result(Error error) : failed_(true), error_(std::move(error)) {}

    explicit operator bool() const { return !failed_; }
    // Only where the call failed.
    const Error& error() const { return error_; }
    std::string why() const { return failed_ ? error_.text() : std::string(); }

  private:
    bool failed_ = false;
    Error error_;
};

}  // namespace textscreen
