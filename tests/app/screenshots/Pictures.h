#pragma once

#include <QDir>

namespace velmor::test {

// The README's pictures, a group a screen, each saved into the folder given. Each group
// stands on fixtures of its own over the local test stack.

// The whole window signing in, and a first run scanning the music folder found at home.
void sessionPictures(const QDir& out);
// The sign-in screen, the events grid, the new-event sheets and the first-run setup.
void shellPictures(const QDir& out);
// The event workspace: rows, the matching banner, the QR code window, an empty event.
void workspacePictures(const QDir& out);
// The charts, a chart by event type and the chart export.
void chartPictures(const QDir& out);
// The three add-tracks sheets, loaded and importing.
void addTracksPictures(const QDir& out);
// The update banner, the release notes and the preferences' pages in the main window.
void preferencesPictures(const QDir& out);

} // namespace velmor::test
