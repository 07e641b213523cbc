/*
 * Builds the file section of a playlist-file import sheet: a card with the picked file's name,
 * next to a "Choose File" busy button, over the base sheet's frame. The file model is created here
 * as a child of the sheet's model, and it owns the picked file. A click defers to its chooseFile,
 * which runs the open panel and starts a load. refreshFile redraws the card and the button when
 * the picked file, the sheet's loading or its importing changes, and once at construction.
 */
#include "imports/PlaylistFileSheet.h"

#include "imports/PlaylistFileViewModel.h"
#include "platform/style/BusyButton.h"
#include "platform/style/Buttons.h"
#include "platform/style/Card.h"
#include "platform/style/Colors.h"
#include "platform/style/ElidedLabel.h"
#include "platform/style/SymbolLabel.h"
#include "platform/style/Text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmor {

PlaylistFileSheet::PlaylistFileSheet(PlaylistImportViewModel* model, M3U8PlaylistImporter importer,
                                     std::shared_ptr<PlaylistFilePanel> panel,
                                     PlaylistFileViewModel::PanelTexts panelTexts, const Look& look,
                                     QWidget* parent)
    // A file's entries carry no artwork.
    : PlaylistImportSheet(model, look, nullptr, parent),
      file_(new PlaylistFileViewModel(*model, importer, std::move(panel), std::move(panelTexts))) {
    using namespace style;
    QVBoxLayout* column = addSourceSection(u"Playlist File"_s);
    // New widgets in this section are parented to the widget that holds the section's column.
    QWidget* section = column->parentWidget();

    auto* row = new QHBoxLayout;
    fileDisplay_ = new Card(section);
    fileDisplay_->setObjectName(u"fileDisplay"_s);
    fileDisplay_->setCornerRadius(6);
    auto* displayRow = new QHBoxLayout(fileDisplay_);
    displayRow->setContentsMargins(12, 6, 12, 6);
    displayRow->setSpacing(6);
    fileSymbol_ = new SymbolLabel(u"doc.text.fill"_s, color::green(), 14, fileDisplay_);
    displayRow->addWidget(fileSymbol_);
    // The file's name on one line, shortened in the middle so that its extension stays.
    fileName_ = elidedLabel(QString(), TextStyle::Body, color::secondary(), fileDisplay_, std::nullopt,
                            Qt::ElideMiddle);
    fileName_->setObjectName(u"fileName"_s);
    // A fixed height keeps a long name on one row; the label shortens it instead.
    fileName_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stretch 1 gives the name the card's spare width, so it shortens only when the card cannot
    // grow.
    displayRow->addWidget(fileName_, 1);
    // With stretch and AlignLeft, the card grows with the name but stays at the left instead of
    // filling the row.
    row->addWidget(fileDisplay_, 1, Qt::AlignLeft | Qt::AlignVCenter);
    row->addSpacing(12);
    choose_ = new BusyButton(u"Choose File"_s, section);
    choose_->setObjectName(u"chooseFileButton"_s);
    applyProminent(choose_);
    row->addWidget(choose_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(plainLabel(u"Select an M3U8 or M3U playlist file"_s, TextStyle::Caption,
                                 color::secondary(), section));

    // Tab goes from Choose File to Cancel to Import, and focus starts on Choose File.
    setTabOrder(choose_, cancelButton());
    setTabOrder(cancelButton(), importButton());
    choose_->setFocus();

    // The lambda captures the model, not the sheet. With the model as the context, the connection
    // ends with it, and so does the deferred call below.
    PlaylistFileViewModel* file = file_;
    connect(choose_, &QPushButton::clicked, file, [file] {
        // After the click has been handled: the panel runs an event loop of its own.
        QTimer::singleShot(0, file, [file] { file->chooseFile(); });
    });
    connect(file, &PlaylistFileViewModel::selectedFileURLChanged, this, &PlaylistFileSheet::refreshFile);
    // Loading and importing both feed the button's state, so either change redraws it.
    connect(model, &PlaylistImportViewModel::isLoadingChanged, this, &PlaylistFileSheet::refreshFile);
    connect(model, &PlaylistImportViewModel::isImportingChanged, this, &PlaylistFileSheet::refreshFile);
    refreshFile();
}

QString PlaylistFileSheet::fileNameText() const {
    return fileName_->text();
}

void PlaylistFileSheet::refreshFile() {
    const PlaylistFileViewModel& file = fileModel();
    const bool picked = file.selectedFileURL().has_value();
    // The name first: showing the symbol lays the row out at once, with the name's new width.
    fileName_->setText(picked ? file.selectedFileName() : u"No file selected"_s);
    style::setTextColor(fileName_, picked ? style::color::primary() : style::color::secondary());
    fileSymbol_->setVisible(picked);
    // A picked file tints the card green at 10% opacity; with no file the card has no fill.
    fileDisplay_->setFill(picked ? style::color::withOpacity(style::color::green(), 0.1) : Qt::transparent);
    // Enabled and busy are set apart. During a load the button is disabled and busy. When the
    // sheet may not load, it is disabled but not busy.
    choose_->setEnabled(file.canChooseFile());
    choose_->setBusy(model().isLoading());
}

} // namespace velmor
