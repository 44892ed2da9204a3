#pragma once

#include <QObject>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

class AppModel;

// The receiver of the three file-manager services ("Ombrix --service …", from the command line or
// handed over by a later start). Each service takes the selected files, returns at once and runs its
// action on the main thread as soon as the application model exists: at the next turn of the event
// loop, then every retryDelay, at most maximumRetries times; a request still without a model is then
// dropped silently. The application is brought to the front at every attempt. Main thread only; lives
// as long as the application.
class FinderServices : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumRetries = 50;
    static constexpr std::chrono::milliseconds retryDelay{100};

    // Finds the model at each attempt; AppModel::shared by default.
    using ModelLookup = std::function<AppModel*()>;
    // Brings the application to the front; bringApplicationToFront by default.
    using Activation = std::function<void()>;

    explicit FinderServices(QObject* parent = nullptr);
    FinderServices(ModelLookup lookup, Activation activate, QObject* parent = nullptr);

    // The New Archive sheet for the files, once the sheets asked for before have closed
    // (AppModel::requestCreate).
    void compressFiles(std::vector<std::filesystem::path> files);
    // The archives extracted next to themselves (AppModel::extractHere), in a task of its own.
    void extractHere(std::vector<std::filesystem::path> files);
    // The files opened as archives (AppModel::handleOpen).
    void openArchive(std::vector<std::filesystem::path> files);

private:
    using Action = std::function<void(AppModel&, const std::vector<std::filesystem::path>&)>;

    void deliver(Action action, std::vector<std::filesystem::path> files, int attempt);
    void attempt(Action action, std::vector<std::filesystem::path> files, int attempt);

    ModelLookup lookup_;
    Activation activate_;
};
