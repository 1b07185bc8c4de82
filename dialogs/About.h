// The About box: the program's name and version, a greeting, and a button that opens the
// project's web address in the browser after the box has closed.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The web address of the About box, set by the build (QEN_WEB_ADDRESS).
QString WebAddress();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Results: 1 "ok" or Esc, 4 the web button (Enter), 2 the close box.
    enum Result { ResultOk = 1, ResultCancel = 2, ResultWeb = 4 };

    explicit TAboutBox(QWidget* owner);

    QLabel* ProductName = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
};

// Shows the box modally with `Text` as its title and product name; answers how it was closed.
int ShowAboutBox(const QString& Text);
