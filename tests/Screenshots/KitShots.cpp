// The kit's components in each of their states.
#include "Shots.h"

namespace {

using Shots::Action;

// Registers still pictures of the kit's QML components, each built from a short body of QML text.
// shot() wraps the body with Shots::onGround and passes it to Shots::add, with an optional pointer
// or keyboard action and settling time. Components with several states are looped over tables that
// give the picture's name, its title and the property values pasted into the QML; the rest are
// written out one by one. Each body gives one item the object name "subject", and no shot here
// names another target. The bodies are plain strings to the C++ compiler, so a mistake in one
// shows up only when the QML is loaded.
void shot(std::string name, std::string title, QSize size, const QByteArray& body, Action action = Action::none,
          int settleMs = -1) {
    Shots::add({.name = std::move(name),
                .title = std::move(title),
                .size = size,
                .qml = Shots::onGround(body),
                .action = action,
                .settleMs = settleMs});
}

// One row of the button table: `name` ends the picture's name, `title` its caption, `action` is
// done to the button and `enabled` is written into the QML.
struct State {
    const char* name;
    const char* title;
    Action action;
    bool enabled;
};
// Hover, press and focus need an enabled button, so the disabled row is the one with `enabled`
// false, and it has no action. A row added here gives four more pictures: one for each of the
// three kinds and one for the large button.
const State buttonStates[] = {
    {"normal", "a riposo", Action::none, true},
    {"hover", "sotto il puntatore", Action::hover, true},
    {"pressed", "premuto", Action::press, true},
    {"disabled", "disattivato", Action::none, false},
    {"focus", "con il fuoco della tastiera", Action::focus, true},
};

const Shots::Group kit([] {
    // The lower-case word goes into the picture's name, the capitalised one after "PillKind." in
    // the QML, where it must match the enum value exactly.
    const std::pair<const char*, const char*> kinds[] = {
        {"primary", "Primary"}, {"outline", "Outline"}, {"quiet", "Quiet"}};
    for (const auto& [kind, value] : kinds) {
        // Three kinds by five states make 15 pictures. For "primary" and "hover" the name is
        // "pill-primary-hover" and the QML reads `kind: PillKind.Primary; ... enabled: true`, with
        // Action::hover applied.
        for (const auto& s : buttonStates) {
            shot(std::string("pill-") + kind + "-" + s.name, std::string("PillButton ") + kind + ", " + s.title,
                 {300, 110},
                 QByteArray("PillButton { objectName: \"subject\"; anchors.centerIn: parent; kind: PillKind.") + value +
                     "; text: \"Esegui backup\"; enabled: " + (s.enabled ? "true" : "false") + " }",
                 s.action);
        }
    }
    // Five more, with `large: true`. The QML sets no kind, so what the name calls primary is the
    // button's default kind; a change of that default would change these pictures.
    for (const auto& s : buttonStates)
        shot(std::string("pill-large-primary-") + s.name, std::string("PillButton grande primary, ") + s.title,
             {400, 130},
             QByteArray("PillButton { objectName: \"subject\"; anchors.centerIn: parent; large: true; "
                        "text: \"Esegui backup ora\"; enabled: ") +
                 (s.enabled ? "true" : "false") + " }",
             s.action);
    // The other two large kinds are shown at rest only, so they are written out instead of looped.
    shot(
        "pill-large-outline", "PillButton grande outline (Interrompi)", {400, 130},
        R"(PillButton { objectName: "subject"; anchors.centerIn: parent; large: true; kind: PillKind.Outline; text: "Interrompi" })");
    shot(
        "pill-large-quiet", "PillButton grande quiet", {400, 130},
        R"(PillButton { objectName: "subject"; anchors.centerIn: parent; large: true; kind: PillKind.Quiet; text: "Scegli una destinazione" })");

    // One body for the four pictures below, which differ only in the action and, for hover, in the
    // settling time.
    const QByteArray icon =
        R"(IconButton { objectName: "subject"; anchors.centerIn: parent; symbol: "xmark"; help: "Chiudi" })";
    shot("icon-button-normal", "IconButton a riposo", {200, 110}, icon);
    // The 900 ms give the tooltip time to appear; the other icon button pictures keep the default.
    shot("icon-button-hover", "IconButton sotto il puntatore, con il suggerimento", {200, 110}, icon, Action::hover,
         900);
    shot("icon-button-pressed", "IconButton premuto", {200, 110}, icon, Action::press);
    shot("icon-button-focus", "IconButton con il fuoco", {200, 110}, icon, Action::focus);

    // Apart from State because a switch also needs its on/off value, which is independent of being
    // enabled: "disabled-on" writes `isOn: true; enabled: false`.
    struct SwitchState {
        const char* name;
        bool on, enabled;
        Action action;
    };
    // Each element spells out its type because a range-for over a braced list can deduce it only
    // when all the elements have one explicit type.
    for (const auto& s :
         {SwitchState{"off", false, true, Action::none}, SwitchState{"on", true, true, Action::none},
          SwitchState{"disabled-off", false, false, Action::none},
          SwitchState{"disabled-on", true, false, Action::none}, SwitchState{"focus", true, true, Action::focus}})
        shot(std::string("switch-") + s.name, std::string("Switch ") + s.name, {200, 90},
             QByteArray(
                 "Switch { objectName: \"subject\"; anchors.centerIn: parent; text: \"Backup automatico\"; isOn: ") +
                 (s.on ? "true" : "false") + "; enabled: " + (s.enabled ? "true" : "false") + " }",
             s.action);
    // Both states fit in one picture, as no action is applied; the row is the subject, not either
    // box.
    shot("checkbox", "CheckBox spento e acceso", {200, 90},
         R"(Row { objectName: "subject"; anchors.centerIn: parent; spacing: 16
                 CheckBox { isOn: false } CheckBox { isOn: true } })");

    // Shared by the three Segmented pictures. The values are 1, 6 and 24, and `selection` is
    // compared with a value, not with a position.
    const QByteArray options =
        R"([{value: 1, label: "Ogni ora"}, {value: 6, label: "Ogni 6 ore"}, {value: 24, label: "Ogni giorno"}])";
    shot("segmented-selected", "Segmented con una scelta", {380, 100},
         "Segmented { objectName: \"subject\"; anchors.centerIn: parent; Accessible.name: \"Un backup\"; selection: 6; "
         "options: " +
             options + " }");
    // 5 is none of the option values, so this picture shows the control with no matching choice; 6
    // in the picture above matches "Ogni 6 ore".
    shot("segmented-unmatched", "Segmented senza scelta corrispondente", {380, 100},
         "Segmented { objectName: \"subject\"; anchors.centerIn: parent; Accessible.name: \"Un backup\"; selection: 5; "
         "options: " +
             options + " }");
    shot("segmented-hover", "Segmented sotto il puntatore", {380, 100},
         "Segmented { objectName: \"subject\"; anchors.centerIn: parent; Accessible.name: \"Un backup\"; selection: 1; "
         "options: " +
             options + " }",
         Action::hover);

    // Six uneven steps, so that a value and its position differ: 6 is the fourth stop and 24 the
    // sixth.
    const QByteArray stops = R"([{value: 1, label: "1 ora"}, {value: 2, label: "2 ore"}, {value: 4, label: "4 ore"},
                                 {value: 6, label: "6 ore"}, {value: 12, label: "12 ore"}, {value: 24, label: "24 ore"}])";
    // The selections are strings because they are pasted into the QML as they are. std::pair
    // deduces const char* for both members, so literals of different lengths still share one type.
    // "unmatched" uses 5, which falls between the stops 4 and 6.
    for (const auto& [name, selection] :
         {std::pair{"first", "1"}, std::pair{"middle", "6"}, std::pair{"last", "24"}, std::pair{"unmatched", "5"}})
        shot(std::string("stop-slider-") + name, std::string("StopSlider, selezione ") + name, {420, 110},
             QByteArray("StopSlider { objectName: \"subject\"; anchors.centerIn: parent; width: 360; selection: ") +
                 selection + "; options: " + stops + " }");
    // Focus is shown on selection 4, an inner stop, with neighbours on both sides.
    shot("stop-slider-focus", "StopSlider con il fuoco", {420, 110},
         "StopSlider { objectName: \"subject\"; anchors.centerIn: parent; width: 360; selection: 4; options: " + stops +
             " }",
         Action::focus);

    // Covers both ends, a middle value and 1.7, which is past the full range, so the picture
    // records how the bar draws an excessive fraction.
    shot("meters", "Meter a 0, 0,37, 1 e 1,7", {360, 150}, R"(
        Column { objectName: "subject"; anchors.centerIn: parent; spacing: 18; width: 300
            Meter { width: 300; fraction: 0 } Meter { width: 300; fraction: 0.37 }
            Meter { width: 300; fraction: 1 } Meter { width: 300; fraction: 1.7 } })");
    shot("status-and-metrics", "StatusDot e Metric", {420, 150}, R"(
        Row { objectName: "subject"; anchors.centerIn: parent; spacing: 28
            Column { spacing: 10
                StatusDot { text: "Aggiornato"; color: Theme.mint }
                StatusDot { text: "Errore di accesso"; color: Theme.coral }
                StatusDot { text: "Backup in corso"; color: Theme.amber } }
            Metric { label: "versioni"; value: "128" }
            Metric { label: "spazio usato"; value: "37,3 GB" } })");
    // Placed by x and y instead of centred, with a fixed width of 400: 30 + 400 leaves 30 on the
    // right of the 460 picture.
    shot("page-header", "Eyebrow e PageHeader", {460, 170}, R"(
        Column { objectName: "subject"; x: 30; y: 24; spacing: 18; width: 400
            Eyebrow { text: "Destinazioni" }
            PageHeader { width: 400; title: "Cartelle"; subtitle: "Scegli che cosa salvare e che cosa lasciare fuori." } })");
    // The empty Item with fillWidth takes the spare width of the row and pushes the Metric to the
    // panel's right edge.
    shot("panel-titled", "Panel con titolo e pozzetti dei simboli", {520, 200}, R"(
        Panel { objectName: "subject"; x: 30; y: 30; width: 460; title: "Destinazioni"
            RowLayout { spacing: 12
                GlyphWell { size: 36; symbol: "externaldrive" }
                ColumnLayout { spacing: 4
                    Label { text: "Disco esterno"; font.pixelSize: 14; font.weight: Font.DemiBold }
                    StatusDot { text: "Aggiornato"; color: Theme.mint } }
                Item { Layout.fillWidth: true }
                Metric { label: "versioni"; value: "42" } } })");
    // The `title` property is left out altogether, to show that the content then starts at the top
    // with no gap for a heading.
    shot("panel-untitled", "Panel senza titolo", {520, 130}, R"(
        Panel { objectName: "subject"; x: 30; y: 30; width: 460
            Label { text: "Un pannello senza titolo comincia subito con il contenuto."; color: Theme.secondaryText } })");
    // `lifted` is set in the QML, so both looks fit in one picture without moving the pointer.
    shot("raised", "Raised fermo e sollevato", {520, 170}, R"(
        Row { objectName: "subject"; anchors.centerIn: parent; spacing: 40
            Raised { width: 200; height: 90 } Raised { width: 200; height: 90; lifted: true } })");
    // The wells differ in height, so each is centred on the row; otherwise a Row would align them
    // at the top. The 30 and 50 wells give their own glyph size, the other two show the default.
    shot("glyph-wells", "GlyphWell da 30, 36, 38 e 50", {360, 120}, R"(
        Row { objectName: "subject"; anchors.centerIn: parent; spacing: 22
            GlyphWell { size: 30; glyphSize: 13; symbol: "cloud"; anchors.verticalCenter: parent.verticalCenter }
            GlyphWell { size: 36; symbol: "externaldrive"; anchors.verticalCenter: parent.verticalCenter }
            GlyphWell { size: 38; symbol: "house"; anchors.verticalCenter: parent.verticalCenter }
            GlyphWell { size: 50; glyphSize: 20; symbol: "key"; anchors.verticalCenter: parent.verticalCenter } })");
    // The filled fields have no placeholder to describe them, so they carry an Accessible.name;
    // the empty one has its placeholder text.
    shot("fields", "Field vuoto, compilato e segreto", {420, 190}, R"(
        Column { objectName: "subject"; anchors.centerIn: parent; spacing: 12; width: 340
            Field { width: 340; placeholderText: "Indirizzo del server" }
            Field { width: 340; text: "backup.example.org"; Accessible.name: "Indirizzo" }
            Field { width: 340; text: "segreto"; secret: true; Accessible.name: "Password" } })");
    shot("field-focus", "Field con il fuoco", {420, 100}, R"(
        Field { objectName: "subject"; anchors.centerIn: parent; width: 340; placeholderText: "Cerca nei file" })",
         Action::focus);
    // Fills the whole picture, so the shot also shows where the component places its content in a
    // larger area.
    shot("empty-state", "EmptyState", {520, 320}, R"(
        EmptyState { objectName: "subject"; anchors.fill: parent; symbol: "list.bullet.rectangle"
            title: "Nessun backup eseguito"; text: "L'elenco si riempie dopo il primo backup." })");
    // Seven chips do not fit in a width of 360, which forces the wrapping that is to be shown.
    // Each chip is its label's width plus 20, and a radius of 13 is half the height of 26, so the
    // ends come out round. The required property receives the model's string, and the label reads
    // it through its parent.
    shot("flow-layout", "FlowLayout che va a capo", {420, 160}, R"(
        FlowLayout { objectName: "subject"; x: 30; y: 30; width: 360; spacing: 8
            Repeater {
                model: ["node_modules", ".cache", "~/.local/share/Trash", "*.tmp", ".pnpm-store", "~/snap", "Downloads"]
                delegate: Rectangle {
                    required property string modelData
                    implicitWidth: chip.implicitWidth + 20; implicitHeight: 26; radius: 13
                    color: Qt.rgba(1, 1, 1, 0.08); border.color: Theme.line
                    Label { id: chip; anchors.centerIn: parent; text: parent.modelData; font.pixelSize: Theme.calloutSize } } } })");
    // With 48 ticks and majorEvery 12 there are four major ones. The third ring is filled by
    // fraction instead of by a `lit` list: 0.37 of 48 is 17.76, so the fill ends between two ticks
    // and the picture shows how that is drawn.
    shot("tick-rings", "TickRing: 12 accesi, 48 con maggiori, riempimento a 0,37", {460, 170}, R"(
        Row { objectName: "subject"; anchors.centerIn: parent; spacing: 24
            TickRing { width: 120; height: 120; count: 12; length: 0.24; thickness: 0.13; lit: [0, 1, 2, 3] }
            TickRing { width: 120; height: 120; count: 48; length: 0.17; thickness: 0.028; majorEvery: 12; lit: [3, 18, 19, 40] }
            TickRing { width: 120; height: 120; count: 48; length: 0.17; thickness: 0.028; majorEvery: 12; fillFraction: 0.37 } })");
    // The 96 mark sets the row's height, and the small one is centred against it.
    shot("brand-mark", "BrandMark a 26 e a 96", {260, 140}, R"(
        Row { objectName: "subject"; anchors.centerIn: parent; spacing: 30
            BrandMark { width: 26; height: 26; anchors.verticalCenter: parent.verticalCenter }
            BrandMark { width: 96; height: 96 } })");

    // One page used at two widths. It fills its parent, so its width follows the picture's size
    // and nothing in the text has to change.
    const QByteArray page = R"(
        Page { objectName: "subject"; anchors.fill: parent; title: "Impostazioni"
            subtitle: "Il piano dei backup, la conservazione delle versioni e gli avvisi."
            Panel { title: "Piano dei backup"
                RowLayout { Layout.fillWidth: true
                    Label { text: "Backup automatici"; Layout.fillWidth: true }
                    Switch { text: "Backup automatici"; isOn: true } }
                StopSlider { Layout.fillWidth: true; selection: 6
                    options: [{value: 1, label: "1 ora"}, {value: 6, label: "6 ore"}, {value: 24, label: "24 ore"}] } }
            Panel { title: "Avvisi"
                Label { text: "Un avviso se per due giorni non riesce nessun backup."; color: Theme.secondaryText } }
            Panel { title: "Chiave"; PillButton { kind: PillKind.Quiet; text: "Mostra la chiave" } } })";
    Shots::add({.name = "page-800",
                .title = "Page larga 800: la colonna prende tutto",
                .size = {800, 560},
                .qml = Shots::onGround(page)});
    // Wider than the column's 860, so (1200 - 860) / 2 = 170 stays free on each side; the 800
    // picture above is narrower than the column and leaves nothing over.
    Shots::add({.name = "page-1200",
                .title = "Page larga 1200: colonna di 860 al centro",
                .size = {1200, 560},
                .qml = Shots::onGround(page)});
    // The sheet is visible from the start, and the object name sits on the layout inside it, not
    // on the Sheet itself. The 400 ms let it finish appearing before the picture. The id is needed
    // by the close button's handler.
    shot("sheet", "Sheet modale larga 500", {760, 420}, R"(
        Sheet {
            id: sheet; sheetWidth: 500; visible: true
            ColumnLayout { objectName: "subject"; width: parent.width; spacing: 14
                RowLayout { spacing: 14
                    GlyphWell { size: 50; glyphSize: 20; symbol: "lock.open" }
                    Label { text: "Accesso completo al disco"; font.pixelSize: 19; font.weight: Font.Bold; Layout.fillWidth: true }
                    IconButton { symbol: "xmark"; help: "Chiudi"; onClicked: sheet.close() } }
                Label { text: "Serve per salvare anche le cartelle protette."; color: Theme.secondaryText
                        wrapMode: Text.Wrap; Layout.fillWidth: true }
                RowLayout { Layout.alignment: Qt.AlignRight; spacing: 10
                    PillButton { kind: PillKind.Quiet; text: "Continua senza" }
                    PillButton { text: "Apri Impostazioni" } } } })",
         Action::none, 400);
    // The list is written by hand, so a symbol added to the kit appears here only once its name is
    // added too. Cells of 114 with gaps of 6 go six to a row (6 × 114 + 5 × 6 = 714, within 720),
    // so the 29 names take five rows. Long names are shortened in the middle, which keeps both
    // ends readable.
    shot("symbols", "Tutti i simboli inclusi", {760, 420}, R"(
        Flow { objectName: "subject"; x: 20; y: 20; width: 720; spacing: 6
            Repeater {
                model: ["arrow.clockwise", "arrow.triangle.2.circlepath", "checkmark", "checkmark.circle",
                        "checkmark.circle.fill", "checkmark.shield", "chevron.right", "clock.arrow.circlepath", "cloud",
                        "doc", "ellipsis.circle", "exclamationmark.circle.fill", "exclamationmark.shield",
                        "exclamationmark.triangle", "externaldrive", "eye", "folder", "gauge.with.needle", "gearshape",
                        "house", "key", "list.bullet.rectangle", "lock.open", "magnifyingglass", "power",
                        "questionmark.square.dashed", "server.rack", "xmark", "xmark.circle.fill"]
                delegate: Column {
                    required property string modelData
                    width: 114; spacing: 6
                    Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: parent.modelData; size: 22; color: Theme.amber }
                    Label { width: parent.width; text: parent.modelData; font.pixelSize: 10; color: Theme.secondaryText
                            horizontalAlignment: Text.AlignHCenter; elide: Text.ElideMiddle } } } })");
});

}  // namespace
