// SPDX-License-Identifier: GPL-3.0-or-later
// The folder browser on Qt's file dialog, answered the way a user would.
#include "converter/CQtFolderBrowser.h"

#include "program/ProgramLanguage.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace fs = std::filesystem;

namespace {

class QtFolderBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    MakeFile(Root() / "folder/song.wav");
  }
  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  QString Rooted(const std::string& relative) const { return QString::fromStdString((Root() / relative).string()); }

  // Opens the browser and lets `answer` act on its dialog once it is shown.
  QString Browse(CFolderBrowser::Choice choice, std::function<void(QFileDialog&)> answer) {
    QString title;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      answer(*dialog);
      // A dialog that refused the answer would wait for a user forever.
      QTimer::singleShot(0, dialog, [dialog] {
        if (dialog->isVisible()) dialog->reject();
      });
    });
    CQtFolderBrowser browser;
    const QString chosen = browser.Browse(nullptr, QStringLiteral("请选择文件目录或文件"), choice);
    EXPECT_EQ(title, QStringLiteral("请选择文件目录或文件"));
    return chosen;
  }

  QTemporaryDir m_dir;
};

TEST_F(QtFolderBrowserTest, GivesAChosenFolderWithoutTrailingSlash) {
  const QString chosen = Browse(CFolderBrowser::Choice::FoldersOnly, [&](QFileDialog& dialog) {
    // Joining an empty name adds just a separator, so this is the temporary folder itself.
    dialog.setDirectory(Rooted(""));
    dialog.selectFile(Rooted("folder"));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  EXPECT_EQ(chosen, Rooted("folder"));
}

TEST_F(QtFolderBrowserTest, TakesAFileWhenFilesMayBeChosen) {
  const QString chosen = Browse(CFolderBrowser::Choice::FoldersAndFiles, [&](QFileDialog& dialog) {
    dialog.setDirectory(Rooted("folder"));
    dialog.selectFile(Rooted("folder/song.wav"));
    QMetaObject::invokeMethod(&dialog, "accept");
  });
  EXPECT_EQ(chosen, Rooted("folder/song.wav"));
}

// Every word of the Chinese dialog is Chinese, the Type of a folder too,
// which Qt's own catalogue lacks.
TEST_F(QtFolderBrowserTest, ShowsAFoldersTypeInTheProgramsLanguage) {
  struct Case {
    const char* language;
    const char* folderType;
  };
  for (const Case& c : {Case{"zh-CN", "文件夹"}, Case{"en-US", "Folder"}}) {
    ProgramLanguage language(QStringLiteral("converter"), {QString::fromUtf8(c.language)});
    QString type;
    Browse(CFolderBrowser::Choice::FoldersOnly, [&](QFileDialog& dialog) {
      dialog.setDirectory(Rooted(""));
      auto* files = dialog.findChild<QFileSystemModel*>();
      ASSERT_NE(files, nullptr);
      // The model reads the folder on a thread of its own.
      const bool listed = RunEventsUntil([&] {
        const QModelIndex folder = files->index(Rooted("folder"));
        type = folder.isValid() ? files->type(folder) : QString();
        return !type.isEmpty();
      });
      EXPECT_TRUE(listed) << c.language;
      dialog.reject();
    });
    EXPECT_EQ(type.toStdString(), c.folderType) << c.language;
  }
}

TEST_F(QtFolderBrowserTest, GivesNothingWhenCancelled) {
  const QString chosen = Browse(CFolderBrowser::Choice::FoldersAndFiles, [](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(chosen.isEmpty());
}

}  // namespace
