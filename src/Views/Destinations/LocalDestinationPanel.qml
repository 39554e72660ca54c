import QtQuick
import QtQuick.Layouts
import Quillmar
import Quillmar.Kit

// The external disk or folder: its switch, how full its volume is (or that the disk is not there),
// the same-disk warning, the folder button with the space and version figures, and the forecast.
Panel {
    id: root
    required property LocalDestinationPresenter presenter

    DestinationHeader {
        symbol: root.presenter.symbol
        title: root.presenter.title
        subtitle: root.presenter.subtitle
        isOn: root.presenter.destinationEnabled
        canEnable: root.presenter.canEnable
        switchName: "localSwitch"
        onEdited: on => root.presenter.destinationEnabled = on
    }
    UsageBar {
        objectName: "localUsage"
        visible: root.presenter.usageShown
        fraction: root.presenter.usageFraction
        text: root.presenter.usageText
    }
    StatusDot {
        objectName: "localDisconnected"
        visible: root.presenter.disconnectedShown
        text: root.presenter.disconnectedText
        color: Theme.coral
    }
    Caution {
        objectName: "localCaution"
        visible: root.presenter.cautionShown
        text: root.presenter.cautionText
    }
    RowLayout {
        spacing: 26
        Layout.fillWidth: true

        PillButton {
            objectName: "localFolderButton"
            text: root.presenter.folderButtonTitle
            kind: root.presenter.folderButtonPrimary ? PillKind.Primary : PillKind.Outline
            onClicked: root.presenter.chooseFolder()
        }
        Metric {
            visible: root.presenter.freeShown
            label: root.presenter.freeLabel
            value: root.presenter.freeText
        }
        Metric {
            objectName: "localVersions"
            visible: root.presenter.metricsShown
            label: root.presenter.versionsLabel
            value: root.presenter.versionsText
        }
        Metric {
            visible: root.presenter.metricsShown
            label: root.presenter.sizeLabel
            value: root.presenter.sizeText
        }
        Item {
            Layout.fillWidth: true
        }
    }
    ForecastLine {
        objectName: "localForecast"
        shown: root.presenter.forecastShown
        warning: root.presenter.forecastWarning
        symbol: root.presenter.forecastSymbol
        text: root.presenter.forecastText
    }
}
