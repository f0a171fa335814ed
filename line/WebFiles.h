#pragma once
// The pages, their scripts, the stylesheet and the icon, compiled in (web/, the resource
// :/web), and Chart.js read once at start-up from the system's copy: never copied into the
// project, never fetched from elsewhere by a page.
#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

struct TWebFile {
    QByteArray type; // its Content-Type
    QByteArray data;
};

class TWebFiles {
  public:
    // Reads Chart.js from chartJs; false with an error saying what to install when it is missing.
    bool Load(const QString& chartJs, QString* error);
    // A page by its file name ("index.html") or a static file by its name under /static/
    // ("line.css", "chart.js").
    std::optional<TWebFile> Page(const QString& name) const;
    std::optional<TWebFile> Static(const QString& name) const;

  private:
    std::map<QString, TWebFile> files;
};
