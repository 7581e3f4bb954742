/*
 * Builds a property sheet that shows one chip's database record without letting the user change
 * it. The constructor does all the work: it fills a general and an emulator page for every chip,
 * then a register page and a page of check boxes for the families ShowsVelkPages accepts. List
 * texts arrive either as one flat sequence, which AddRows cuts into rows, or as ready register
 * rows. Each list is also noted in lists_ in page order, which is what PageList relies on to find
 * a list by its page number.
 */
#include "ide/project/qt/chip_display_sheet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include "ide/project/qt/dialog_util.h"
#include "ide/project/qt/list_ctrl.h"
#include "ide/res/strings.h"

namespace nwb::qt {
namespace {

constexpr const char* kCaption = "Norvane Microcontroller Database";
// Texts per row in the flat lists. Each number has to match the columns set up for its list, or
// the texts would slide into the wrong columns.
constexpr int kAddressSpaceTexts = 3;
constexpr int kEmulatorTexts = 4;
constexpr int kBoxColumns = 4;

using platform::ui::PropertyPage;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rows of `width` texts taken from the head of the list.
void AddRows(NrListCtrl* list, const std::vector<std::string>& texts, int width) {
    // Only full rows are shown: seven texts at width 3 give rows starting at 0 and 3, and the
    // seventh is dropped. Adding the width on the left avoids a subtraction that would wrap around
    // for a list shorter than one row.
    for (size_t at = 0; at + static_cast<size_t>(width) <= texts.size(); at += static_cast<size_t>(width)) {
        QStringList row;
        for (int i = 0; i < width; ++i) row << Q(texts[at + static_cast<size_t>(i)]);
        list->AddRow(row);
    }
}

template <size_t N>
QGroupBox* BoxGroup(const char* title, const std::array<MaskBox, N>& boxes) {
    // Created without a parent; the page layout it is added to gives it one.
    auto* group = new QGroupBox(title);
    auto* grid = new QGridLayout(group);
    for (size_t i = 0; i < N; ++i) {
        auto* box = Named<QCheckBox>(boxes[i].id, boxes[i].text);
        box->setChecked(boxes[i].checked);
        // The same flag ticks and enables a box, so what the chip lacks appears greyed out rather
        // than merely unticked.
        box->setEnabled(boxes[i].checked);
        // Read-only: the user cannot change what the database says.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The attribute above stops only the mouse; without focus the space bar cannot toggle the
        // box either.
        box->setFocusPolicy(Qt::NoFocus);
        // Boxes fill a row from the left before starting the next: with four columns, box 5 lands
        // in row 1, column 1.
        grid->addWidget(box, static_cast<int>(i) / kBoxColumns, static_cast<int>(i) % kBoxColumns);
    }
    return group;
}

}  // namespace

NrDisplayChipDlg::NrDisplayChipDlg(const ChipDisplay& display, QWidget* parent) : PropertySheet(kCaption, parent) {
    const CHIPDISPLAYINFO& info = display.info;
    constexpr Qt::Alignment left = Qt::AlignLeft, centre = Qt::AlignHCenter;

    // General page.
    auto* general = new PropertyPage;
    general->setObjectName("212");
    auto* generalLayout = new QGridLayout(general);
    auto* chip = Named<QLabel>("1106", Q(info.chipId));
    auto* description = Named<QLabel>("1118", Q(info.description));
    // A long description runs over several lines instead of forcing the page wide.
    description->setWordWrap(true);
    generalLayout->addWidget(new QLabel("Chip Name:"), 0, 0);
    generalLayout->addWidget(chip, 0, 1);
    generalLayout->addWidget(new QLabel("Description:"), 1, 0, Qt::AlignTop);
    generalLayout->addWidget(description, 1, 1);
    // The second column takes all spare width, so the captions stay narrow beside their values.
    generalLayout->setColumnStretch(1, 1);
    auto* spaces = Named<NrListCtrl>("1010");
    spaces->SetColumns({{"Address Spaces", left, "Address_Spaces__"},
                        {"Start", centre, "00000000"},
                        {"Length", centre, "000000000000"}});
    AddRows(spaces, display.addressSpaces, kAddressSpaceTexts);
    spaces->setAccessibleName("Address Spaces");
    generalLayout->addWidget(spaces, 2, 0, 1, 2);
    AddPage(general, "General Properties");
    // The position in lists_ doubles as the page number, so lists must be added in the same order
    // as their pages.
    lists_.push_back(spaces);

    // Emulator page.
    auto* emulators = new PropertyPage;
    emulators->setObjectName("215");
    auto* emulatorList = Named<NrListCtrl>("1132");
    emulatorList->SetColumns({{"Pandex Names", left, "Pandex_Names__"},
                              {"Firmware File Name", centre, "Firmware_File_Name__"},
                              {"ROM Size", centre, "ROM_Size__"},
                              {"FPGA File Name", centre, "FPGA_File_Name__"}});
    AddRows(emulatorList, info.emulators, kEmulatorTexts);
    emulatorList->setAccessibleName("Pandex Properties");
    (new QVBoxLayout(emulators))->addWidget(emulatorList);
    AddPage(emulators, "Pandex Properties");
    lists_.push_back(emulatorList);

    // Other families end with two pages and two lists, and PageList(2) then returns null.
    if (!ShowsVelkPages(info.familyName)) return;

    // Register page.
    auto* registers = new PropertyPage;
    // This page and its list carry the same names as the emulator page and its list, so a search
    // by name alone cannot tell them apart; the page number can.
    registers->setObjectName("215");
    auto* registerList = Named<NrListCtrl>("1132");
    registerList->SetColumns({{"Register Description", left, "Interrupt_Request_Register__"},
                              {"Identifier", centre, "Identifier__"},
                              {"Hex Address", centre, "Hex_Address__"}});
    for (const auto& row : VelkRegisterRowsOf(info.familyName, info.registerMask, display.systemRegisters))
        registerList->AddRow({Q(row.description), Q(row.identifier), Q(row.address)});
    // Tall enough for every control register a mask can list, without a scroll bar.
    if (registerList->topLevelItemCount() > 0) {
        // A row's height can only be measured once a row exists, hence the check for an empty
        // list, which keeps its default height.
        const int rowHeight = registerList->sizeHintForRow(0);
        // Header, rows and the frame's top and bottom edges add up to the full height. The row
        // count is the fixed maximum, not the number present, so the height does not depend on how
        // many registers this chip has.
        registerList->setMinimumHeight(registerList->header()->sizeHint().height() + kVelkRegisterRows * rowHeight +
                                       2 * registerList->frameWidth());
    }
    registerList->setAccessibleName(Q(res::LoadString(res::IDS_CHIP_REGISTERS)));
    (new QVBoxLayout(registers))->addWidget(registerList);
    AddPage(registers, Q(res::LoadString(res::IDS_CHIP_REGISTERS)));
    lists_.push_back(registerList);

    // Other page.
    auto* other = new PropertyPage;
    other->setObjectName("213");
    auto* otherLayout = new QVBoxLayout(other);
    otherLayout->addWidget(BoxGroup("Expanded Register Banks", ExpandedBankBoxes(info.expandedBankMask)));
    otherLayout->addWidget(BoxGroup("Selected Ports", PortBoxes(info.registerFileBits)));
    // The stretch soaks up spare height and keeps both groups at the top.
    otherLayout->addStretch();
    AddPage(other, "Other Properties");
}

NrListCtrl* NrDisplayChipDlg::PageList(int page) const {
    // The sign is tested before the cast, since a negative page would turn into a huge index. Page
    // 3, the one with the check boxes, is beyond the end of lists_ and gives null, so callers have
    // to check the result.
    return page >= 0 && page < static_cast<int>(lists_.size()) ? lists_[static_cast<size_t>(page)] : nullptr;
}

}  // namespace nwb::qt
