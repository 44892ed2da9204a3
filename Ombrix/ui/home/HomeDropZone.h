#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <vector>

// The home window's drop target: whatever layout it holds, drawn over a rounded frame inset 20 pixels
// from its edges. The frame is a thin dashed grey line while nothing hovers, and a solid accent line
// with a light accent fill while a drag that carries URLs is over it. A drop of URLs is always
// accepted and reported as the local files among them, in the drag's order.
class HomeDropZone : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameInset = 20;
    static constexpr int frameRadius = 20;

    explicit HomeDropZone(QWidget* parent = nullptr);

    // Whether a drag that carries URLs hovers over the zone now.
    bool isTargeted() const { return targeted_; }

signals:
    void filesDropped(const std::vector<std::filesystem::path>& files);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    bool targeted_ = false;
};
