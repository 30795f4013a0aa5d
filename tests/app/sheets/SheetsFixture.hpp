#pragma once

#include "app/AppTestSupport.hpp"
#include "app/sheets/FolderPicker.hpp"
#include "app/sheets/SheetPresenter.hpp"
#include "support/ScopedEnvironment.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

// Stands in for the person in the folder dialog: records each request and answers when the test says.
class FakeFolderPicker final : public FolderPicker {
public:
    struct Request {
        QWidget* parent;
        FolderRequest request;
        Done done;
    };
    void chooseFolder(QWidget* parent, const FolderRequest& request, Done done) override {
        requests.push_back({parent, request, std::move(done)});
    }
    // Answers the latest request.
    void answer(std::optional<std::string> folder) {
        auto done = std::move(requests.back().done);
        done(std::move(folder));
    }
    std::vector<Request> requests;
};

// The sheets over a model with the plain-file store, a window to parent them, settings in a temporary
// file and a home folder of the test's own.
class SheetsFixture : public AppModelFixture {
protected:
    SheetsFixture();
    ~SheetsFixture() override;

    SheetPresenter& presenter();
    // The sheet's widget of that name and type; fails the test when missing.
    template <typename T> T* find(QWidget* sheet, const char* name) {
        auto* widget = sheet ? sheet->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    std::string textOf(QWidget* sheet, const char* name);
    void click(QWidget* sheet, const char* name);
    // Lets deleteLater() and queued work run.
    void settle();

    std::filesystem::path home;
    ScopedEnvironment homeVariable;
    std::unique_ptr<QSettings> settings;
    std::shared_ptr<FakeFolderPicker> folders = std::make_shared<FakeFolderPicker>();
    std::unique_ptr<QWidget> window;
    std::unique_ptr<SheetPresenter> presenter_;
};

} // namespace quorvel::testing
