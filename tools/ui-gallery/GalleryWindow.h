#pragma once

#include <QWidget>

class GalleryCatalog;
class QVBoxLayout;

// Every exhibit of the catalogue on one scrolling page, grouped by component, with a switch
// between the light and the dark palette.
class GalleryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit GalleryWindow(GalleryCatalog *catalog, QWidget *parent = nullptr);

    // Builds the page anew (after a palette switch) and settles its exhibits.
    void rebuild();
    // The page alone, for a picture of everything at once.
    QWidget *page() const { return m_page; }

private:
    GalleryCatalog *m_catalog;
    QVBoxLayout *m_outer;
    QWidget *m_page = nullptr;
};
