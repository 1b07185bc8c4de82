// The progress window of a search: shows which folder the scan has reached and lets the user
// stop it. It is not modal; a request to stop sets Cancelled and is signalled at once.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TFormProgress : public QDialog {
    Q_OBJECT
public:
    explicit TFormProgress(QWidget* owner);

    // Shows a path in the message line, shortened in its middle when it is too long.
    void ShowPath(const QString& path);
    QString shownText() const;

    bool Cancelled = false;

signals:
    // "Abbrechen", the close box, Alt+F4 or Esc.
    void cancelRequested();
    // The message line shows another text.
    void shownTextChanged(const QString& text);

protected:
    // The close box and Alt+F4 do not close the window: they ask to stop the search.
    void closeEvent(QCloseEvent* event) override;
    // Esc likewise.
    void reject() override;

private:
    void Button1Click();
    void updateLabel();

    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QString fullText_;
};
