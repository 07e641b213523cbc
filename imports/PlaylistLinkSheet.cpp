/*
 * Builds the "Playlist URL" section of a link import sheet on top of the shared import frame and
 * keeps it in step with a PlaylistLinkViewModel. Edits and Return in the field go to the view
 * model, and the Load button starts a load through it. refreshLink pulls the link, the button's
 * enabled state and its busy state back whenever the link or the sheet's loading or importing
 * state changes.
 */
#include "imports/PlaylistLinkSheet.h"

#include "imports/PlaylistLinkViewModel.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Buttons.h"
#include "platform/style/Colors.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

// link_ gets the model as its QObject parent through its own constructor, so it lives as long as
// the model; only source.loader is moved in, and the placeholder and example link are read below.
PlaylistLinkSheet::PlaylistLinkSheet(PlaylistImportViewModel* model, PlaylistLinkSource source,
                                     const Look& look, QNetworkAccessManager* artworkNetwork, QWidget* parent)
    : PlaylistImportSheet(model, look, artworkNetwork, parent),
      link_(new PlaylistLinkViewModel(*model, std::move(source.loader))) {
    using namespace style;
    QVBoxLayout* column = addSourceSection(u"Playlist URL"_s);
    // Widgets are parented to the widget holding the column, so that section owns them even before
    // the layouts are attached.
    QWidget* section = column->parentWidget();
    auto* row = new QHBoxLayout;
    field_ = new QLineEdit(section);
    field_->setObjectName(u"playlistURL"_s);
    field_->setPlaceholderText(source.placeholder);
    field_->setAccessibleName(u"Playlist URL"_s);
    field_->setClearButtonEnabled(false);
    row->addWidget(field_, 1);
    load_ = new BusyButton(u"Load"_s, section);
    load_->setObjectName(u"loadButton"_s);
    applyProminent(load_);
    row->addWidget(load_);
    column->addLayout(row);
    example_ =
        plainLabel(u"Example: "_s + source.exampleLink, TextStyle::Caption, color::secondary(), section);
    example_->setObjectName(u"exampleLink"_s);
    column->addWidget(example_);
    // The DJ pastes at once; Tab goes on to "Load", then the buttons.
    setTabOrder(field_, load_);
    setTabOrder(load_, cancelButton());
    setTabOrder(cancelButton(), importButton());
    field_->setFocus();

    PlaylistLinkViewModel* link = link_;
    connect(field_, &QLineEdit::textEdited, link, &PlaylistLinkViewModel::setPlaylistURL);
    connect(field_, &QLineEdit::returnPressed, link, &PlaylistLinkViewModel::submitField);
    // canLoad is checked again at click time, because Return goes through submitField, which only
    // checks that the field is not empty.
    connect(load_, &QPushButton::clicked, link, [link] {
        if (link->canLoad())
            link->loadPlaylist();
    });
    // canLoad reads the sheet's loading state and mayLoad, so the button is refreshed on each of
    // these signals as well as on link edits.
    connect(link, &PlaylistLinkViewModel::playlistURLChanged, this, &PlaylistLinkSheet::refreshLink);
    connect(model, &PlaylistImportViewModel::isLoadingChanged, this, &PlaylistLinkSheet::refreshLink);
    connect(model, &PlaylistImportViewModel::isImportingChanged, this, &PlaylistLinkSheet::refreshLink);
    // Sets the initial field text, enabled state and busy state before any signal fires.
    refreshLink();
}

void PlaylistLinkSheet::refreshLink() {
    const PlaylistLinkViewModel& link = linkModel();
    // setText only runs when the text differs, which keeps the cursor in place while typing;
    // setText does not emit textEdited, so this never feeds back into setPlaylistURL.
    if (field_->text() != link.playlistURL())
        field_->setText(link.playlistURL());
    load_->setEnabled(link.canLoad());
    load_->setBusy(model().isLoading());
}

} // namespace velmor
