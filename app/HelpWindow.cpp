/*
 * Shows the operator's guide, rendered from Markdown, in a text browser that fills the window.
 */
#include "app/HelpWindow.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Qt::Window makes it a window of its own even when a parent is given.
THelpWindow::THelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Velmar Factory Tester - Operator's Guide"));
    resize(720, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser = new QTextBrowser(this);
    browser->setOpenExternalLinks(false);
    browser->setSource(QUrl(QString::fromLatin1(OperatorGuideUrl)), QTextDocument::MarkdownResource);
    layout->addWidget(browser);
}
