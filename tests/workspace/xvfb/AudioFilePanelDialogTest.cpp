/*
 * Runs the real Qt open dialog under an X display and answers it by keystrokes. The callback given
 * to whenFileDialogOpens reads the dialog's title and folder, then types into it with xdotool.
 * Meanwhile runModal waits for the dialog to close. A callback is registered before each runModal
 * call, since its keystrokes are what close the dialog.
 */
#include "platform/files/PanelFolder.h"
#include "tests/support/FileDialogDriver.h"
#include "workspace/QtAudioFilePanel.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using velmor::OpenPanelAnswer;
using velmor::QtAudioFilePanel;
using velmor::test::whenFileDialogOpens;
using velmor::test::xdotool;

// The real QFileDialog: its title carries the message; a typed path confirmed with Return
// comes back as the chosen file, Escape as a cancel without a file.
TEST(AudioFilePanelDialog, ReturnsTheTypedFileOrACancel) {
    // xdotool types into X windows, so the test refuses to run on any platform but xcb.
    ASSERT_EQ(QApplication::platformName(), u"xcb"_s) << "needs a display (run-under-xvfb.sh)";
    QTemporaryDir dir;
    const QString path = dir.path() + u"/Band - Alpha Storm.mp3"_s;
    {
        // The file is really created, so the typed path names an existing file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ID3");
    }
    QtAudioFilePanel panel;

    QString title, startFolder;
    whenFileDialogOpens([&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        startFolder = dialog.directory().absolutePath();
        // The full absolute path is typed, so the file returned does not depend on the folder the
        // dialog opened in.
        xdotool({u"type"_s, u"--delay"_s, u"10"_s, path});
        xdotool({u"key"_s, u"Return"_s});
    });
    const OpenPanelAnswer chosen = panel.runModal(u"Select file for 'Alpha Storm' by Band"_s);
    EXPECT_EQ(title, u"Select file for 'Alpha Storm' by Band"_s);
    EXPECT_EQ(startFolder, velmor::files::panelStartFolder()) << "not the folder the program started in";
    EXPECT_TRUE(chosen.confirmed);
    EXPECT_EQ(chosen.filePath, path);

    whenFileDialogOpens([](QFileDialog&) { xdotool({u"key"_s, u"Escape"_s}); });
    const OpenPanelAnswer cancelled = panel.runModal(u"Select file for 'Alpha Storm' by Band"_s);
    EXPECT_FALSE(cancelled.confirmed);
    // A cancel leaves filePath without a value at all, rather than holding an empty string.
    EXPECT_FALSE(cancelled.filePath);
}
