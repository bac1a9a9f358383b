#pragma once

#include <clocale>
#include <string>

// Switches the process to a German locale, whose decimal separator is ',', for its lifetime.
// ok() is false when no such locale is installed (scripts/setup_locales.sh builds one).
class CommaLocale {
  public:
    CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"})
            if (std::setlocale(LC_ALL, name)) {
                ok_ = std::string(std::localeconv()->decimal_point) == ",";
                return;
            }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool ok() const { return ok_; }

  private:
    std::string saved_;
    bool ok_ = false;
};
