#pragma once
// The factory parameters view for the screenshot: read from the sensor, the
// cycle time being chosen in its drop-down list over the "Value" cell.
// Returns false when the view could not be read.
#include <QComboBox>
#include <QTest>

#include "bench_support.h"
#include "factory_params_view.h"
#include "main_frame.h"

inline bool showFactoryParamsEditor(fieldsetup::MainFrame& frame) {
    constexpr int kFactoryParamsView = 5;
    frame.statusPanel()->setText("");
    frame.selectView(kFactoryParamsView);
    if (!QTest::qWaitFor([&] { return fieldsetup::communicationsComplete(frame); }, 20000) ||
        !QTest::qWaitFor([&] { return !frame.isBusy(); }, 5000))
        return false;
    // An editor ends when its window loses the focus, so the window is
    // active before one opens.
    frame.activateWindow();
    if (!QTest::qWaitForWindowActive(&frame))
        return false;
    auto* view = static_cast<fieldsetup::FactoryParamsView*>(frame.view(kFactoryParamsView));
    QTableWidget* list = view->list();
    const int row = sensorlink::factory::kCycleTimeRow;
    list->selectRow(row);
    view->listClicked(list->visualRect(list->model()->index(row, fieldsetup::FactoryParamsView::kValueColumn)).center());
    auto* dropDown = dynamic_cast<QComboBox*>(view->editor());
    if (dropDown == nullptr) return false;
    dropDown->showPopup();
    return true;
}
