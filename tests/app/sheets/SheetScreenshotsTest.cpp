/*
 * For each sheet and the activity panel, builds one in the light appearance, switches to dark
 * while it stays open, and compares its picture with one built fresh in dark, then switches back
 * and compares it with the first light picture. Every widget is built on its own from fixed data
 * through setInputs, with no window or model. Pictures are written only when
 * QUORVEL_SCREENSHOT_DIR is set; a sheet that fails to follow a change is also saved under a
 * "-switched-" name. Progress bars are blanked before comparing, because a running spinner differs
 * between frames.
 */
#include "app/logic/DateText.hpp"
#include "app/logic/ExportSelection.hpp"
#include "app/logic/UploadChoices.hpp"
#include "app/sheets/CreateProjectDialog.hpp"
#include "app/sheets/ExportVariablesDialog.hpp"
#include "app/sheets/UploadExistingProjectDialog.hpp"
#include "app/sheets/WelcomeTutorialDialog.hpp"
#include "app/support/Screenshots.hpp"
#include "app/window/ActivityPanelWidget.hpp"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unicode/timezone.h>

namespace quorvel {
namespace {

// The sheet as drawn without focus: `shown` to save, and `compared` with a running spinner blanked out, as
// it moves from one frame to the next.
struct Still {
    // The grabbed picture, saved as a screenshot.
    QImage shown;
    // A copy of the grab with each visible progress bar painted black, used only for comparing.
    QImage compared;
};

Still still(QWidget& widget) {
    // A few rounds of events let pending layout and repaints land before the grab.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // The two sheets compared take turns at being the active window; focus is not what is compared.
    if (auto* focused = QApplication::focusWidget())
        focused->clearFocus();
    Still picture{widget.grab().toImage(), {}};
    // copy() makes a separate image, so painting the blanks leaves the grab to save untouched.
    picture.compared = picture.shown.copy();
    QPainter painter(&picture.compared);
    for (const auto* bar : widget.findChildren<QProgressBar*>())
        if (bar->isVisible())
            painter.fillRect(QRect(bar->mapTo(&widget, QPoint()), bar->size()), Qt::black);
    return picture;
}

// Where two drawings of the same size differ, to name in a failure.
std::string differingArea(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return "sizes differ";
    // The union of every differing pixel gives their bounding box: pixels differing at 2,3 and at
    // 5,4 give "4x2 at 2,3".
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return QStringLiteral("%1x%2 at %3,%4")
        .arg(area.width())
        .arg(area.height())
        .arg(area.x())
        .arg(area.y())
        .toStdString();
}

// Does nothing when no folder is set; mkpath also creates any missing parent folders.
void save(const QImage& image, const QString& name) {
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + ".png");
    EXPECT_TRUE(image.save(file)) << file.toStdString();
}

// A sheet open while the appearance changes must look exactly like one built in the new appearance: every
// colour follows. Writes <name>-light.png and <name>-dark.png when a screenshot folder is set.
void shoot(const QString& name, const std::function<std::unique_ptr<QWidget>()>& build) {
    // Holds one forced appearance at a time; each reset ends the current one before the next is
    // forced.
    std::optional<ScopedAppearance> forced;
    forced.emplace(Appearance::light);
    const auto open = build();
    open->show();
    // The first light picture, kept as the reference for the switch back.
    const Still light = still(*open);

    // The open sheet after a change must look as one built in that appearance; if not, it is saved to look
    // at.
    const auto expectFollows = [&](const Still& switched, const Still& built, const char* change,
                                   const QString& suffix) {
        // An exact pixel-for-pixel comparison of the blanked images.
        const bool follows = switched.compared == built.compared;
        EXPECT_TRUE(follows) << name.toStdString() << " does not follow the change " << change << ": "
                             << differingArea(switched.compared, built.compared);
        if (!follows)
            save(switched.shown, name + suffix);
    };

    forced.reset();
    forced.emplace(Appearance::dark);
    // The sheet built in light, now drawn after the switch to dark.
    const Still switched = still(*open);
    // Built under dark for comparison, then hidden once it has been grabbed and saved.
    const auto fresh = build();
    fresh->show();
    const Still dark = still(*fresh);
    expectFollows(switched, dark, "to dark", "-switched-dark");
    save(light.shown, name + "-light");
    save(dark.shown, name + "-dark");
    fresh->hide();

    forced.reset();
    forced.emplace(Appearance::light);
    // Back in light, the open sheet must match its own first picture.
    expectFollows(still(*open), light, "back to light", "-switched-light");
}

// Every variable has the same fake value and date, so only its key and scope differ between rows.
EnvVariable variable(const std::string& key, const std::string& scope = "project") {
    return {Uuid::random(), key, "fake-value", scope, makeUtcDate(2026, 1, 5)};
}

// Two files share the shop folder, one of them redefining API_TOKEN in a local scope, and a third
// sits under a deep path to test long folder names.
std::vector<DetectedDotenvFile> foundFiles() {
    return {
        DetectedDotenvFile(".env", "/home/dev/Code/shop/.env", "/home/dev/Code/shop",
                           {variable("STRIPE_KEY"), variable("DATABASE_URL"), variable("API_TOKEN")}),
        DetectedDotenvFile(".env.local", "/home/dev/Code/shop/.env.local", "/home/dev/Code/shop",
                           {variable("API_TOKEN", "local")}),
        DetectedDotenvFile(".env", "/home/dev/Code/clients/northwind/services/billing-api/.env",
                           "/home/dev/Code/clients/northwind/services/billing-api",
                           {variable("SMTP_PASSWORD"), variable("S3_BUCKET")}),
    };
}

// A deque keeps references to earlier elements valid when more are added at its end, so each
// pointer handed to a sheet stays valid for the whole run.
UploadInputs uploadInputs(DotenvScanState state, bool withResults) {
    // The sheet reads the scan's state where its holder keeps it: here, for the whole run.
    static std::deque<DotenvScanState> held;
    UploadInputs inputs{"shop", "/home/dev/Code", {}, {}, &held.emplace_back(std::move(state))};
    if (withResults) {
        // All found choices are ticked except the second one.
        inputs.choices = makeChoices(foundFiles());
        inputs.selection = selectAll(inputs.choices);
        inputs.selection.erase(inputs.choices[1].id);
    }
    return inputs;
}

TEST(SheetScreenshots, EverySheetInItsMainStates) {
    shoot("sheet-welcome", [] { return std::make_unique<WelcomeTutorialDialog>(nullptr); });
    shoot("sheet-create-project", [] {
        auto sheet = std::make_unique<CreateProjectDialog>(nullptr);
        sheet->setInputs({"shop", "/home/dev/Documents"});
        return sheet;
    });
    shoot("sheet-export", [] {
        EnvVault vault{Uuid::random(),
                       "shop",
                       "/home/dev/Code/shop",
                       ".env",
                       {variable("STRIPE_KEY"), variable("DATABASE_URL"), variable("API_TOKEN", "local"),
                        variable("SENTRY_DSN")},
                       makeUtcDate(2026, 1, 5)};
        auto sheet = std::make_unique<ExportVariablesDialog>(nullptr);
        sheet->setInputs(
            {exportProjection(vault), {vault.variables[0].id, vault.variables[1].id, vault.variables[3].id}});
        return sheet;
    });
    shoot("sheet-upload-idle", [] {
        auto sheet = std::make_unique<UploadExistingProjectDialog>(nullptr);
        sheet->setInputs(uploadInputs(scanstate::Idle{}, false));
        return sheet;
    });
    shoot("sheet-upload-scanning", [] {
        auto sheet = std::make_unique<UploadExistingProjectDialog>(nullptr);
        // A scan still running, reporting a long current folder path.
        sheet->setInputs(uploadInputs(
            scanstate::Scanning{
                {1250, 7, 2, "/home/dev/Code/clients/northwind/services/billing-api/src/handlers"}},
            false));
        return sheet;
    });
    shoot("sheet-upload-projects", [] {
        auto sheet = std::make_unique<UploadExistingProjectDialog>(nullptr);
        sheet->setInputs(uploadInputs(scanstate::Completed{foundFiles()}, true));
        return sheet;
    });
    shoot("sheet-upload-all-names", [] {
        auto sheet = std::make_unique<UploadExistingProjectDialog>(nullptr);
        sheet->setInputs(uploadInputs(scanstate::Completed{foundFiles()}, true));
        // The all-names mode is switched on before the first grab.
        sheet->findChild<QToolButton*>("allNamesModeButton")->click();
        return sheet;
    });
    shoot("panel-activity", [] {
        auto dates = std::make_shared<const DateText>(
            icu::Locale("en_US"), std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("UTC")));
        auto panel = std::make_unique<ActivityPanelWidget>(dates);
        // A grant scoped to a vault, two keys, a file destination, a requester and an operation.
        ApprovalSubject scoped(ApprovalCapability::readSecrets, Uuid::random(),
                               std::vector<std::string>{"API_TOKEN", "DATABASE_URL"},
                               ApprovalDestination::file("/home/dev/Code/shop/.env.ci"),
                               std::string("deploy-bot"), std::string("export"));
        // A plain read grant lasting an hour and the scoped one lasting thirty minutes.
        std::vector<AuthorizationGrant> grants = {
            AuthorizationGrant(ApprovalCapability::readSecrets, makeUtcDate(2026, 1, 5, 9),
                               makeUtcDate(2026, 1, 5, 10)),
            AuthorizationGrant(scoped, makeUtcDate(2026, 1, 5, 9), makeUtcDate(2026, 1, 5, 9, 30)),
        };
        using Type = AuditEvent::EventType;
        std::vector<AuditEvent> events;
        const std::vector<std::pair<Type, std::string>> happened = {
            {Type::vaultCreated, "Created vault shop"},
            {Type::importSecrets, "Imported 4 variables into shop"},
            {Type::secretUpdated, "Updated STRIPE_KEY"},
            {Type::exportSecrets, "Exported 3 variables from shop"},
            {Type::failedAuth, "Authentication failed while exporting"},
            {Type::secretDeleted, "Removed SENTRY_DSN"},
        };
        // Events follow at seven-minute steps from 8:07 to 8:42, one for each of six event types,
        // so each type's icon is drawn.
        int minute = 0;
        for (const auto& [type, summary] : happened)
            events.push_back({Uuid::random(), type, makeUtcDate(2026, 1, 5, 8, minute += 7), summary, {}});
        // The same 360-pixel width as the row-limit test.
        panel->setFixedWidth(360);
        panel->setInputs({grants, events});
        return panel;
    });
}

} // namespace
} // namespace quorvel
