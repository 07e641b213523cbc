#pragma once

#include "app/SignInRequiredView.h"
#include "app/SignedInLayout.h"
#include "app/WindowList.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QStackedLayout;

namespace velmor {

class MacAppState;
class AppleAuth;
class UserPreferences;
class MusicLibraryScanner;
class Screens;

// The main window's content: the sign-in screen while no Apple-ID user is signed in, the
// signed-in layout otherwise. Each change of the signed-in flag replaces the whole face.
// Its first appearance brings the window to the front, once for the window's life.
class MainWindowView : public QWidget {
    Q_OBJECT
public:
    struct Dependencies {
        MacAppState& appState;
        AppleAuth& appleAuth;
        UserPreferences& preferences;
        MusicLibraryScanner& scanner;
        const Screens& screens;
        QUrl siteUrl;
        WindowList windows = applicationWindows();
    };

    explicit MainWindowView(Dependencies dependencies, QWidget* parent = nullptr);

    SignInRequiredView* signInScreen() const { return signIn_; }
    SignedInLayout* signedInLayout() const { return signedIn_; }
    bool hasActivated() const { return hasActivated_; }

    void activateWindowOnAppear();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFace();

    Dependencies deps_;
    QStackedLayout* stack_;
    QPointer<SignInRequiredView> signIn_;
    QPointer<SignedInLayout> signedIn_;
    bool hasActivated_ = false;
};

} // namespace velmor
