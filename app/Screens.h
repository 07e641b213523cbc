#pragma once

#include "backend/Event.h"

#include <QDialog>
#include <QWidget>

namespace velmor {

class MacAppState;
class PlaylistSources;

// The screens the shell shows of the subsystems above it. Each subsystem's own screen takes
// the place of its placeholder here when it lands; the shell builds every screen through
// these functions only.
namespace screens {

// The event workspace for one event value (rebuilt whenever the value changes); its
// import menu reads playlists through the sources.
QWidget* eventWorkspace(MacAppState& appState, const Event& event, QWidget* parent,
                        const PlaylistSources* playlistSources = nullptr);
// The top-100 chart: all events (global) or the DJ's own.
QWidget* topSongs(MacAppState& appState, bool isGlobal, QWidget* parent);
// The per-event-type charts.
QWidget* moreCharts(MacAppState& appState, QWidget* parent);
// The preferences screen, on its first page.
QWidget* preferences(MacAppState& appState, QWidget* parent);
// The update strip; takes no space while no update is available.
QWidget* updateBanner(QWidget* parent);

enum class ImportKind { appleMusicPlaylist, m3u8File, spotifyPlaylist };
// The sheet that creates an event from a playlist read through the sources.
QDialog* importSheet(MacAppState& appState, ImportKind kind, const PlaylistSources& playlistSources,
                     QWidget* parent);

} // namespace screens
} // namespace velmor
