#ifndef VELKDOC_H
#define VELKDOC_H

#include <QFile>
#include <QObject>

class VelkWin;

// A document: its file name, its modified flag and its window.
class VelkDoc : public QObject
{
    Q_OBJECT

public:
    explicit VelkDoc(VelkWin* window);
    ~VelkDoc() override;

    virtual bool isModified();
    virtual void setModified(bool modified);
    virtual QString title();

    void setFileName(const QString& name);
    QString fileName() const;

    QFile file;
    bool modified = false;
    VelkWin* window = nullptr;
};

#endif
