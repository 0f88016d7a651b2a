/*
 * Connects the search field and the results panel to the model's search. The field writes every
 * text change into the model as the pattern, and both widgets follow the model's searchChanged to
 * catch up. A pattern that came from the field is not set back on it, so the round trip stops at
 * synchronize. The results panel shows the model's current result under a heading, or hides itself
 * when there is none. Escape in either widget clears the pattern and emits dismissed, and Down in
 * the field asks for the results.
 */
#include "Search/searchpanel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "CoreModel/coremodel.h"
#include "CoreSession/displaytext.h"
#include "EntryList/listedentriesmodel.h"
#include "EntryList/listedentriesview.h"

SearchField::SearchField(CoreModel* model, QWidget* parent) : QLineEdit(parent), model_(model) {
    setObjectName(QStringLiteral("searchField"));
    setAccessibleName(QStringLiteral("Search"));
    setAccessibleDescription(
        QStringLiteral("Find entries by name: a part of the name, or a pattern such as *.iso"));
    setPlaceholderText(QStringLiteral("Search names (Ctrl+F)"));
    // Every change, typed or set by an assistive tool, is the pattern; the core answers within
    // a frame, so there is nothing to wait for.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The model is held weakly; once it is gone, typing changes only the field.
        if (model_) {
            model_->setSearchPattern(text);
        }
    });
    if (model_) {
        connect(model_, &CoreModel::searchChanged, this, &SearchField::synchronize);
    }
}

void SearchField::synchronize() {
    // Comparing first means a pattern that came from this field is not set back on it, while a
    // pattern changed elsewhere (Escape in the results list, for one) replaces the text.
    if (model_ && text() != model_->searchPattern()) {
        setText(model_->searchPattern());
    }
}

void SearchField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // clear() changes the text, so the textChanged handler empties the model's pattern
            // before dismissed is emitted.
            clear();
            event->accept();
            Q_EMIT dismissed();
            return;
        case Qt::Key_Down:
            // Down is taken here and never reaches the line edit; the receiver of resultsRequested
            // moves the focus.
            event->accept();
            Q_EMIT resultsRequested();
            return;
        default:
            QLineEdit::keyPressEvent(event);
    }
}

SearchResults::SearchResults(CoreModel* model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("searchResults"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    heading_ = new QLabel(this);
    column->addWidget(heading_);
    list_ = new ListedEntriesView(model, QStringLiteral("Search results"), this);
    list_->setObjectName(QStringLiteral("searchResultsList"));
    heading_->setBuddy(list_);
    // The filter lets Escape inside the list end the search without a subclass of the list view
    // (see eventFilter).
    list_->installEventFilter(this);
    column->addWidget(list_, 1);
    if (model_) {
        connect(model_, &CoreModel::searchChanged, this, &SearchResults::synchronize);
    }
    // Called once here so that the panel starts hidden or filled to match the model as it is at
    // construction.
    synchronize();
}

void SearchResults::synchronize() {
    const auto* result = model_ ? &model_->searchResult() : nullptr;
    // With no model or no active search, the list and heading are emptied and the whole panel is
    // hidden.
    if (result == nullptr || !result->has_value()) {
        list_->entries()->clear();
        heading_->clear();
        setVisible(false);
        return;
    }
    const CoreSearch& search = **result;
    list_->entries()->setEntries(search.results, search.revision);
    QString heading = CoreModel::searchMessage(search);
    // The list holds only results.size() entries, while matches counts them all: with 1200 matches
    // and 500 listed, the heading gains " · the largest 500 listed".
    if (search.matches > std::uint64_t(search.results.size())) {
        heading += QStringLiteral(" · the largest ") +
                   DisplayText::count(std::uint64_t(search.results.size())) + QStringLiteral(" listed");
    }
    heading_->setText(heading);
    setVisible(true);
}

bool SearchResults::eventFilter(QObject* watched, QEvent* event) {
    // Only Escape on the list is consumed; every other event goes on to the list as usual.
    if (watched == list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        if (model_) {
            // Clearing the model's pattern makes searchChanged hide this panel and empty the field
            // through their synchronize.
            model_->setSearchPattern(QString());
        }
        Q_EMIT dismissed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
