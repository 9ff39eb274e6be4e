// The main window built in-process from its resource, checked through the
// Win32 API as a user would meet it. Runs under Wine on a virtual display.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/win32/main_window.h"
#include "ui/links.h"
#include "ui/vcl/application.h"
#include "win32/utf8.h"

namespace brinlo {
namespace {

using test::Pump;
using vcl::Application;
using win32::Narrow;

// Reads at most 511 characters, since the buffer holds 512 with its terminating null, and converts
// them to UTF-8 so they compare directly with the expected strings below.
std::string WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return Narrow(text);
}

std::string ClassName(HWND window) {
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return Narrow(name);
}

// A control's rectangle in its parent's client coordinates.
RECT ClientRect(HWND control) {
    // MapWindowPoints treats the RECT as two POINTs, top-left and bottom-right, and converts both
    // from screen coordinates (null source) to the parent's client area.
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Tests share the form that MainWindow returns, so a test that changes its size, text or handlers
// leaves that change for the tests after it unless it puts it back.
TForm1& Form() { return test::MainWindow(); }

TEST(MainWindowTest, CaptionPlaceAndBorder) {
    HWND window = Form().Handle();
    EXPECT_EQ(WindowText(window), "Torvexa制作BrinloU盘制作程序");
    EXPECT_EQ(ClassName(window), "TForm1");
    RECT outer;
    GetWindowRect(window, &outer);
    // These are outer bounds, frame included: the designed place 408,239 and designed size
    // 399x227.
    EXPECT_EQ(outer.left, 408);
    EXPECT_EQ(outer.top, 239);
    EXPECT_EQ(outer.right - outer.left, 399);
    EXPECT_EQ(outer.bottom - outer.top, 227);

    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_THICKFRAME) << "resizable by its border";
}

TEST(MainWindowTest, GrowsButNeverShrinksBelowItsDesignedSize) {
    HWND window = Form().Handle();
    struct Case {
        SIZE asked;
        SIZE got;
    };
    // Each side is raised to its minimum on its own. For example, 300x300 becomes 399x300, with
    // only the width raised. The last case puts the window back at its designed 399x227 for the
    // tests that follow.
    const Case cases[] = {
        {{200, 100}, {399, 227}}, {{300, 300}, {399, 300}}, {{500, 150}, {500, 227}},
        {{520, 320}, {520, 320}}, {{399, 227}, {399, 227}},
    };
    for (const Case& c : cases) {
        // SWP_NOMOVE keeps the window at 408,239, and SWP_NOACTIVATE leaves focus where it was.
        SetWindowPos(window, nullptr, 0, 0, c.asked.cx, c.asked.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT outer;
        GetWindowRect(window, &outer);
        EXPECT_EQ(outer.right - outer.left, c.got.cx) << c.asked.cx << "x" << c.asked.cy;
        EXPECT_EQ(outer.bottom - outer.top, c.got.cy) << c.asked.cx << "x" << c.asked.cy;
    }
    // What dragging the border asks the window for.
    MINMAXINFO limits{};
    // The window's own handler fills the zeroed structure. Its minimum must match the clamp
    // measured above.
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 399);
    EXPECT_EQ(limits.ptMinTrackSize.y, 227);
}

struct ControlRow {
    const char* name;
    const char* class_name;
    RECT rect;
    const char* text;
};

TEST(MainWindowTest, ControlsAsDescribed) {
    TForm1& form = Form();
    // Rows follow the order in which form.Controls() holds the controls. Index i is checked
    // against that order, and each rect is left, top, right, bottom in the form's client
    // coordinates.
    const std::vector<std::pair<vcl::TControl*, ControlRow>> rows{
        {form.Label1, {"Label1", "TLabel", {24, 20, 89, 45}, "U盘盘符："}},
        {form.Label2,
         {"Label2", "TLabel", {24, 128, 265, 153}, "制作前请将目标U盘格式化为Fat32分区，"}},
        {form.Label3,
         {"Label3",
          "TLabel",
          {24, 144, 289, 161},
          "将本软件复制至isolinux linux server 同级目录下"}},
        {form.Label4,
         {"Label4", "TLabel", {24, 160, 289, 177}, "程序制作      http://www.torvexa.com/"}},
        {form.Image1, {"Image1", "TImage", {24, 56, 313, 121}, ""}},
        {form.Edit1, {"Edit1", "TEdit", {88, 16, 129, 35}, "F:"}},
        {form.Button1, {"Button1", "TButton", {140, 14, 221, 39}, "制作"}},
    };
    // An ASSERT, so the loop can index Controls() safely and an extra or missing control fails at
    // once.
    ASSERT_EQ(form.Controls().size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [control, row] = rows[i];
        SCOPED_TRACE(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(form.Controls()[i].get(), control) << "creation order";
        EXPECT_EQ(control->Name(), row.name);
        EXPECT_EQ(ClassName(control->Handle()), row.class_name);
        const RECT rect = ClientRect(control->Handle());
        EXPECT_EQ(rect.left, row.rect.left);
        EXPECT_EQ(rect.top, row.rect.top);
        EXPECT_EQ(rect.right, row.rect.right);
        EXPECT_EQ(rect.bottom, row.rect.bottom);
        EXPECT_EQ(WindowText(control->Handle()), row.text);
        // No hand over the links: the pointer is the arrow, or the text
        // cursor in the field.
        const auto cursor =
            reinterpret_cast<HCURSOR>(GetClassLongPtrW(control->Handle(), GCLP_HCURSOR));
        // The cursor is read from the window class, so it covers every window of that class.
        // LoadCursorA with a null instance returns the shared system cursor, whose handle can be
        // compared as is.
        EXPECT_EQ(cursor, LoadCursorA(nullptr, control == form.Edit1 ? IDC_IBEAM : IDC_ARROW));
    }
}

TEST(MainWindowTest, FlatFieldPlainButtonBoldBlueCredit) {
    TForm1& form = Form();
    // A flat field: a one-pixel line around it, no sunken edge.
    EXPECT_FALSE(GetWindowLongW(form.Edit1->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // RDW_FRAME repaints the non-client area too, so the border exists before its pixels are read.
    RedrawWindow(form.Edit1->Handle(), nullptr, nullptr,
                 RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    // The window DC includes the frame. So (0,0) and (20,0) lie on the top border line, while
    // (1,1) is just inside it on the field's background.
    HDC dc = GetWindowDC(form.Edit1->Handle());
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(GetPixel(dc, 20, 0), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_WINDOW));
    ReleaseDC(form.Edit1->Handle(), dc);
    // BS_TYPEMASK isolates the button type, so a default push button would fail here.
    EXPECT_EQ(GetWindowLongW(form.Button1->Handle(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);

    LOGFONTW font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(form.Label4->Handle(), WM_GETFONT, 0, 0));
    ASSERT_TRUE(GetObjectW(handle, sizeof font, &font));
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    // A negative lfHeight gives the character height in logical units, not the cell height.
    EXPECT_EQ(font.lfHeight, -11);
    EXPECT_EQ(Narrow(font.lfFaceName), "MS Sans Serif");

    // Label1's normal weight shows that the bold belongs to Label4 alone and not to the form's
    // font.
    handle = reinterpret_cast<HFONT>(SendMessageW(form.Label1->Handle(), WM_GETFONT, 0, 0));
    ASSERT_TRUE(GetObjectW(handle, sizeof font, &font));
    EXPECT_EQ(font.lfWeight, FW_NORMAL);
}

TEST(MainWindowTest, FocusStartsInTheFieldAndTabGoesToTheButton) {
    TForm1& form = Form();
    // Pump lets the activation messages run, and activation puts focus on the first tab stop.
    SetForegroundWindow(form.Handle());
    Pump();
    EXPECT_EQ(GetFocus(), form.Edit1->Handle());
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), form.Edit1->Handle(), FALSE),
              form.Button1->Handle());

    PostMessageW(form.Edit1->Handle(), WM_KEYDOWN, VK_TAB, 0);
    Pump();
    EXPECT_EQ(GetFocus(), form.Button1->Handle());
    // A second Tab wraps back to the field, which holds only if these two are the form's only tab
    // stops.
    PostMessageW(form.Button1->Handle(), WM_KEYDOWN, VK_TAB, 0);
    Pump();
    EXPECT_EQ(GetFocus(), form.Edit1->Handle());
}

TEST(MainWindowTest, EnterInTheFieldDoesNotStart) {
    TForm1& form = Form();
    int clicks = 0;
    // The real handler is kept and put back below, so later tests that click the button start a
    // real run.
    const auto handler = form.Button1->OnClick;
    form.Button1->OnClick = [&] { ++clicks; };
    SetFocus(form.Edit1->Handle());
    // A dialog-style default button would be clicked by Enter. Both key messages are posted and
    // only handled inside Pump.
    PostMessageW(form.Edit1->Handle(), WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(form.Edit1->Handle(), WM_KEYUP, VK_RETURN, 0);
    Pump();
    EXPECT_EQ(clicks, 0);
    // The button itself does press, so the count above means something.
    SendMessageW(form.Button1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 1);
    form.Button1->OnClick = handler;
    EXPECT_TRUE(IsWindow(form.Handle()));
}

TEST(MainWindowTest, BannerIsDrawnAtNaturalSizeFromTheCorner) {
    TForm1& form = Form();
    const vcl::TJPEGImage* picture = form.Image1->Picture();
    ASSERT_NE(picture, nullptr);
    // The picture is 286x66, while Image1 is 289 wide (24..313) and 65 tall (56..121). So its
    // bottom row is cut off, and three columns to its right are left bare.
    EXPECT_EQ(picture->Width(), 286);
    EXPECT_EQ(picture->Height(), 66);
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();

    // What the picture holds, and what the screen shows of it.
    HDC screen = GetDC(form.Image1->Handle());
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, picture->Bitmap());
    // The points are the top-left corner, the centre, the last column at the last visible row (y
    // 64), and a point near the bottom left. Equal pixels at equal coordinates show the picture is
    // neither scaled nor moved.
    for (const POINT at : {POINT{0, 0}, POINT{143, 33}, POINT{285, 64}, POINT{10, 60}}) {
        EXPECT_EQ(GetPixel(screen, at.x, at.y), GetPixel(memory, at.x, at.y))
            << at.x << "," << at.y;
    }
    // The previous object is selected back before DeleteDC, so the picture's bitmap is not left
    // selected into a DC that is being deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    // Three columns of background to the right of the picture.
    for (int x = 286; x < 289; ++x) {
        EXPECT_EQ(GetPixel(screen, x, 10), GetSysColor(COLOR_BTNFACE)) << x;
    }
    ReleaseDC(form.Image1->Handle(), screen);
}

// Opening an address goes to Wine's browser, pointed at a recorder script.
class LinkTest : public testing::Test {
protected:
    void SetUp() override {
        const char* recorder = std::getenv("BRINLO_URL_RECORDER");
        const char* log = std::getenv("BRINLO_URL_LOG");
        if (recorder == nullptr || log == nullptr) GTEST_SKIP() << "no URL recorder given";
        // The log path is given as a Unix path. Wine's Z: drive maps the Unix root, so the slashes
        // are turned around to reach the same file.
        log_ = "Z:" + std::string(log);
        for (char& c : log_) {
            if (c == '/') c = '\\';
        }
        // Removes a log left by an earlier run, so OpenedAddress cannot return an old line.
        DeleteFileA(log_.c_str());
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineBrowser", 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The length counts the terminating null, as REG_SZ data needs.
        RegSetValueExA(key, "Browsers", 0, REG_SZ, reinterpret_cast<const BYTE*>(recorder),
                       static_cast<DWORD>(std::strlen(recorder) + 1));
        RegCloseKey(key);
    }

    // Waits for the recorder to write down one address.
    std::string OpenedAddress() {
        // Polls for about 10 seconds (200 × 50 ms). It pumps messages in between, because the
        // posted click is only handled there.
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(log_);
            std::string line;
            if (std::getline(in, line)) return line;
            Application().ProcessMessages();
            Sleep(50);
        }
        // An impossible address, so a timeout shows up as a mismatch that names itself.
        return "<nothing opened>";
    }

    std::string log_;
};

TEST_F(LinkTest, CreditLineAndBannerOpenTheirAddresses) {
    TForm1& form = Form();
    const std::pair<vcl::TControl*, const char*> links[] = {{form.Label4, kMakerAddress},
                                                            {form.Image1, kFirmAddress}};
    for (const auto& [control, address] : links) {
        SCOPED_TRACE(control->Name());
        // Cleared on each pass, so the banner's check cannot read the credit line's address.
        DeleteFileA(log_.c_str());
        // A posted press and release at (5,5), inside both controls, and processed only once
        // OpenedAddress pumps.
        PostMessageW(control->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(control->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        // The browser is handed the address in its canonical form, with the
        // root path written out.
        EXPECT_EQ(OpenedAddress(), std::string(address) + "/");
        EXPECT_TRUE(IsWindow(form.Handle()));
        EXPECT_TRUE(Application().ProcessMessages()) << "the program must go on";
    }
}

}  // namespace
}  // namespace brinlo
