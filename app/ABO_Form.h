#pragma once
// The about box: the station's software code, version and build date.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TABO_Form_About : public QDialog {
    Q_OBJECT
  public:
    explicit TABO_Form_About(QWidget* parent = nullptr);

    QFrame* ABO_Panel_AboutInfo;
    QLabel* ABO_Label_Title;
    QLabel* ABO_Label_Title2;
    QLabel* ABO_Label_SoftwareCode;
    QLabel* ABO_Label_VersionNumber;
    QLabel* ABO_Label_Date;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* ABO_BitBtn_OK;
};

extern TABO_Form_About* ABO_Form_About;

// What the about box shows.
extern const char* const StationSoftwareCode;
extern const char* const StationVersion;
extern const char* const StationBuildDate;
