#include "dialogs/weight_control_dialog.h"

#include <algorithm>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>

#include "charts/accessibility.h"
#include "charts/timing_diagram_widget.h"
#include "dialogs/prompts.h"
#include "model/timing_diagram.h"

namespace vellicord {
namespace {

// One row of controls: a caption, a value panel and a track bar. The rows'
// places are fixed, because the diagram's leaders end at their panels.
struct Row {
  const char* name;     // object names: "TrackBar" + name, "Panel" + name
  const char* caption;
  const char* unit;     // right of the track bar, or empty
  int top;              // the track bar's top edge
  int panel_left;
  int tick_interval;
  int line_step;
  int page_step;
  bool has_leader;      // a leader from the diagram runs at top + 16
};

constexpr std::array<Row, kTrackBarCount> kRows{{
    {"Speed", "Speed", "WPM", 152, 144, 1, 100, 500, true},
    {"Dush", "Dush lenght ratio between dot", "", 200, 160, 1, 1, 10, true},
    {"MarkSpace", "Space lenght ratio bt dot", "", 248, 160, 1, 1, 10, true},
    {"CharSpace", "Char space lenght ratio bt dot", "", 296, 160, 1, 1, 10, true},
    {"WordSpace", "Word space lenght ratio bt dot", "", 344, 160, 2, 1, 10, true},
    {"Rise", "Rise time", "ms", 408, 144, 5, 1, 10, false},
    {"Fall", "Fa;ll time", "ms", 464, 144, 5, 1, 10, false},
}};

constexpr int kRatioRow = 1;  // the first of the four ratio rows
constexpr int kClientWidth = 478;
constexpr int kClientHeight = 567;
constexpr int kTrackBarLeft = 216;
constexpr QSize kTrackBarSize{225, 41};
constexpr QSize kPanelSize{41, 17};
constexpr int kRowMiddle = 16;     // the leader's row below a track bar's top
constexpr int kCaptionLeft = 44;   // right of the leaders' vertical runs
// A caption's room above its leader: clear of the row above, of its panel and
// of the leader above.
constexpr int kCaptionRoomHeight = 34;
constexpr double kSmallestFont = 6;  // points
constexpr int kGap = 6;
constexpr int kButtonTop = 524;
constexpr int kButtonLeft = 39;
constexpr QSize kButtonSize{75, 25};
constexpr int kButtonGap = 13;

// Makes the labels' font smaller, half a point at a time and all alike,
// until fits holds for each of them or the font reaches the smallest size.
template <typename Fits>
void ShrinkToFit(const std::vector<QLabel*>& labels, Fits fits) {
  QFont font = labels.front()->font();
  auto all_fit = [&] { return std::all_of(labels.begin(), labels.end(), fits); };
  while (!all_fit() && font.pointSizeF() > kSmallestFont) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
    for (QLabel* label : labels) label->setFont(font);
  }
}

int PanelDecimals(TrackBar bar) { return bar == TrackBar::Speed ? 0 : 2; }

QString PanelText(TrackBar bar, double value) {
  return QString::number(value, 'f', PanelDecimals(bar));
}

}  // namespace

TDialogWeightControl::TDialogWeightControl(KeyingSettings& keying, QWidget* parent)
    : QDialog(parent), keying_(keying) {
  setWindowTitle("Weight Control");
  BuildControls();
  PlaceControls();
  ShowValues();
  for (int i = 0; i < kTrackBarCount; ++i) {
    const auto bar = static_cast<TrackBar>(i);
    connect(bars_[i], &QSlider::valueChanged, this, [this, bar](int position) {
      keying_.MoveBar(bar, position);
      ShowValues();
    });
  }
  keying_changed_ = keying_.OnChanged([this] { ShowValues(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(defaults_, &QPushButton::clicked, this, [this] {
    keying_.SetDefaults();
    ShowValues();
  });
}

void TDialogWeightControl::BuildControls() {
  for (int i = 0; i < kTrackBarCount; ++i) {
    const Row& row = kRows[i];
    const auto bar = static_cast<TrackBar>(i);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QString("TrackBar") + row.name);
    const TrackBarScale& scale = *KeyingValueOf(bar).bar;
    // A screen reader says the value as the panel shows it ("3.00", not 30);
    // said before the range is set, which may move the slider and so make
    // its accessible interface.
    ReportShownValue(slider, 1.0 / scale.per_unit, PanelDecimals(bar));
    slider->setRange(scale.min, scale.max);
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(row.tick_interval);
    slider->setSingleStep(row.line_step);
    slider->setPageStep(row.page_step);
    slider->setGeometry(QRect(QPoint(kTrackBarLeft, row.top), kTrackBarSize));
    bars_[i] = slider;

    auto* panel = new QLabel(this);
    panel->setObjectName(QString("Panel") + row.name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);
    panels_[i] = panel;

    captions_[i] = new QLabel(row.caption, this);
    captions_[i]->setBuddy(slider);
    captions_[i]->setWordWrap(row.has_leader);
    if (*row.unit) units_[i] = new QLabel(row.unit, this);
  }

  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("OKBtn");
  ok_->setDefault(true);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("CancelBtn");
  defaults_ = new QPushButton("Set Default", this);
  defaults_->setObjectName("ButtonDefault");
  // The diagram comes last in the tab order, so that the dialog opens on
  // the speed, and lowest, so that the controls stand above the leaders'
  // ends.
  diagram_ = new TimingDiagramWidget(this);
  diagram_->setObjectName("Diagram");
  diagram_->move(0, 0);
  diagram_->lower();
}

void TDialogWeightControl::PlaceControls() {

  // Panels grow with the font up to the track bars; beyond that, and where a
  // caption has too little room, the font shrinks.
  auto panel_width = [](const QLabel* l) {
    return l->fontMetrics().horizontalAdvance("10.00") + 8;
  };
  auto panel_room = [](int i) { return kTrackBarLeft - kGap - kRows[i].panel_left; };
  ShrinkToFit({panels_.begin(), panels_.end()},
              [&](const QLabel* l) { return panel_width(l) <= panel_room(kRatioRow); });
  auto caption_room = [&](int i) {
    const Row& row = kRows[i];
    const int middle = row.top + kRowMiddle;
    if (row.has_leader) {
      // Above the leader that runs into the panel, as if written on it.
      return QRect(kCaptionLeft, middle - 1 - kCaptionRoomHeight,
                   row.panel_left - kGap - kCaptionLeft, kCaptionRoomHeight);
    }
    return QRect(8, middle - kCaptionRoomHeight / 2, row.panel_left - kGap - 8,
                 kCaptionRoomHeight);
  };
  auto fits_room = [&](const QLabel* l) {
    const int i = static_cast<int>(std::find(captions_.begin(), captions_.end(), l) - captions_.begin());
    const QRect room = caption_room(i);
    return l->wordWrap() ? l->heightForWidth(room.width()) <= room.height()
                         : l->sizeHint().width() <= room.width();
  };
  ShrinkToFit({captions_.begin() + kRatioRow, captions_.begin() + kRatioRow + 4}, fits_room);
  ShrinkToFit({captions_[0], captions_[5], captions_[6]}, fits_room);

  int right = kClientWidth;
  for (int i = 0; i < kTrackBarCount; ++i) {
    const int middle = kRows[i].top + kRowMiddle;
    QLabel* panel = panels_[i];
    const QSize panel_size(std::clamp(panel_width(panel), kPanelSize.width(), panel_room(i)),
                           std::max(kPanelSize.height(), panel->fontMetrics().height() + 2));
    panel->setGeometry(
        QRect(QPoint(kRows[i].panel_left, middle - panel_size.height() / 2), panel_size));

    QLabel* caption = captions_[i];
    const QRect room = caption_room(i);
    if (caption->wordWrap()) {
      const int height = std::min(room.height(), caption->heightForWidth(room.width()));
      caption->setAlignment(Qt::AlignRight | Qt::AlignBottom);
      caption->setGeometry(room.left(), room.bottom() + 1 - height, room.width(), height);
    } else {
      caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      caption->setGeometry(room.left(), panel->y(), room.width(), panel_size.height());
    }
    if (QLabel* unit = units_[i]) {
      const int left = kTrackBarLeft + kTrackBarSize.width() + 2;
      unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      unit->setGeometry(left, panel->y(), unit->sizeHint().width(), panel_size.height());
      right = std::max(right, unit->geometry().right() + 1 + 2);
    }
  }

  PlaceButtons();
  const int bottom = ok_->geometry().bottom() + 1 + (kClientHeight - kButtonTop - kButtonSize.height());
  setFixedSize(right, std::max(kClientHeight, bottom));
}

void TDialogWeightControl::PlaceButtons() {
  int left = kButtonLeft;
  for (QPushButton* button : {ok_, cancel_, defaults_}) {
    const QSize hint = button->sizeHint();
    const QSize size(std::max(kButtonSize.width(), hint.width()),
                     std::max(kButtonSize.height(), hint.height()));
    button->setGeometry(QRect(QPoint(left, kButtonTop), size));
    left += size.width() + kButtonGap;
  }
}

void TDialogWeightControl::ShowValues() {
  const KeyingParameters& values = keying_.Values();
  for (int i = 0; i < kTrackBarCount; ++i) {
    const auto bar = static_cast<TrackBar>(i);
    {
      const QSignalBlocker blocker(bars_[i]);
      bars_[i]->setValue(keying_.Position(bar));
    }
    panels_[i]->setText(PanelText(bar, values.*KeyingValueOf(bar).member));
  }
  diagram_->SetLayout(LayoutTimingDiagram(values));
}

QWidget* TDialogWeightControl::DiagramWidget() { return diagram_; }

void TDialogWeightControl::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) {
    keying_.BeginEdit();
    ShowValues();
  }
  QDialog::showEvent(event);
}

void TDialogWeightControl::accept() {
  {
    std::string error;
    if (!keying_.AcceptEdit(&error)) {
      ui::Prompts::Current().Message(
          this, QMessageBox::Warning, "Vellicord",
          QString("The weight settings were not saved: %1").arg(QString::fromStdString(error)));
    }
  }
  QDialog::accept();
}

void TDialogWeightControl::reject() {
  keying_.CancelEdit();
  ShowValues();
  QDialog::reject();
}

}  // namespace vellicord
