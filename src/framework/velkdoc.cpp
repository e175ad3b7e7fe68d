/*
 * Keeps a document's file name, modified flag and window together; the constructor ties the
 * document to its window, and setting a file name retitles that window with the name's last part
 * only.
 */
#include "framework/velkdoc.h"

#include "framework/velkwin.h"

#include <QFileInfo>

VelkDoc::VelkDoc(VelkWin* window)
    : window(window)
{
    if (window)
        window->document = this;
}

VelkDoc::~VelkDoc() = default;

bool VelkDoc::isModified()
{
    return modified;
}

void VelkDoc::setModified(bool m)
{
    modified = m;
}

QString VelkDoc::title()
{
    return window ? window->windowTitle() : QString();
}

void VelkDoc::setFileName(const QString& name)
{
    file.setFileName(name);
    if (window)
        window->setWindowTitle(QFileInfo(name).fileName());
}

QString VelkDoc::fileName() const
{
    return file.fileName();
}
