#pragma once

// Small widgets and platform steps of the work-order screens: the request card with
// its status edge, the fault photo box, opening a stored video link, and picking a
// photo or a short video.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

namespace app {

// A white card (radius 14) with a 4-pixel edge on its start side in `edge`.
class MtOrderCard : public QWidget {
    Q_OBJECT
public:
    explicit MtOrderCard(const QColor& edge, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor _edge;
};

// A photo `height` high, full width, cropped to fill (radius 8); a red-tinted box with
// a broken-image mark when it cannot be fetched or its link is not allowed.
class MtPhotoBox : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Shown, Failed };
    MtPhotoBox(const QString& link, int height, QWidget* parent = nullptr);
    State state() const { return _state; }

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage _image;
    State _state = State::Loading;
};

// Opens a stored link outside the program when it is https; anything else does
// nothing.
void mtOpenUrl(const QString& link);

// Asks for the source ("Camera" / "Gallery"), then picks a photo (quality 70, at most
// 1024 wide) or a short video; `done` gets the bytes, or is not called when cancelled.
void mtPickMedia(QWidget* context, bool video, std::function<void(QByteArray)> done);

} // namespace app
