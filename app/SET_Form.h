#pragma once
// The setup dialog: the serial port (COM 1 to COM 4) and debug mode, read afresh from the
// shared values every time it opens.
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

class TStationJig;

class TSET_Form_Setup : public QDialog {
    Q_OBJECT
  public:
    explicit TSET_Form_Setup(TStationJig& owner, QWidget* parent = nullptr);

    TStationJig& jig;

    QGroupBox* SET_RadioGrp_ComPort;
    QPushButton* SET_BitBtn_Cancel;
    QPushButton* SET_BitBtn_OK;
    QCheckBox* SET_CheckBox_DebugMode;
    QFrame* SET_Bevel1;
    // The device that each port number opens on this machine, one line per item.
    QLabel* SET_Label_Devices;

    // The radio group's selected item, -1 for none. An index above the last item selects the
    // last; one below 0 selects none.
    int ItemIndex() const;
    void SetItemIndex(int index);

  public slots:
    void FormShow();
    void SET_CheckBox_DebugModeClick();
    void SET_BitBtn_OKClick();
    void SET_BitBtn_CancelClick();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void ShowDevices();
    // Whether another jig of the bench has the port of item index.
    bool PortOfAnotherJig(int index) const;

    QButtonGroup* comPortItems;
};
