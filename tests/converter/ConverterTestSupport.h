// Scripted stand-ins for the converter window's engine and browser, the Qt
// application the window tests need, and small file helpers.
#pragma once

#include "converter/CConvertEngine.h"
#include "converter/CFolderBrowser.h"

#include <QApplication>
#include <QString>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One QApplication for the whole test program (offscreen, set by CTest).
inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "converter_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

class CScriptedBrowser final : public CFolderBrowser {
 public:
  struct Request {
    QString title;
    Choice choice;
  };

  std::deque<QString> answers;  // an empty text answers "cancelled"
  std::vector<Request> requests;

  QString Browse(QWidget*, const QString& title, Choice choice) override {
    requests.push_back({title, choice});
    if (answers.empty())
      return QString();
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class CScriptedEngine final : public CConvertEngine {
 public:
  struct ConvertCall {
    std::string source;
    std::string target;
    int formatIndex;
  };

  std::vector<std::string> formats;
  std::vector<std::string> log;  // "PrepareConverter", "GetFormatCount", "GetFormatName 3"
  std::vector<ConvertCall> converts;
  // Failures still to give per source file name; a negative count fails
  // every call.
  std::map<std::string, int> failures;
  std::function<void(const ConvertCall&)> onConvert;

  int PrepareConverter() override {
    log.push_back("PrepareConverter");
    return 1;
  }
  int GetFormatCount() override {
    log.push_back("GetFormatCount");
    return static_cast<int>(formats.size());
  }
  std::string GetFormatName(int index) override {
    log.push_back("GetFormatName " + std::to_string(index));
    return index >= 0 && index < static_cast<int>(formats.size()) ? formats[static_cast<std::size_t>(index)]
                                                                    : std::string();
  }
  int Convert(const std::string& source, const std::string& target, int formatIndex) override {
    converts.push_back({source, target, formatIndex});
    if (onConvert)
      onConvert(converts.back());
    const std::string name = std::filesystem::path(source).filename().string();
    auto it = failures.find(name);
    if (it != failures.end() && it->second != 0) {
      if (it->second > 0)
        --it->second;
      return 0;
    }
    return 1;
  }

  // The file names of the sources converted, in call order.
  std::vector<std::string> ConvertedNames() const {
    std::vector<std::string> names;
    for (const ConvertCall& call : converts)
      names.push_back(std::filesystem::path(call.source).filename().string());
    return names;
  }
};

// Creates `path` (and its folders) holding `size` bytes; sizes past a few
// bytes are sparse.
void MakeFile(const std::filesystem::path& path, std::uintmax_t size = 0);
