import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillmar
import Quillmar.Kit

// Google Drive: the sign-in (the browser completes it; it can be cancelled while it waits), the
// connected account with its space, versions and forecast, the disconnection after a question, the
// folder on Drive and, folded away, a personal OAuth client. The client secret is typed into a
// masked field and held by the presenter alone, which hands it over at the sign-in and forgets it.
Panel {
    id: root
    required property DriveDestinationPresenter presenter

    DestinationHeader {
        symbol: root.presenter.symbol
        title: root.presenter.title
        subtitle: root.presenter.subtitle
        isOn: root.presenter.destinationEnabled
        canEnable: root.presenter.canEnable
        switchName: "driveSwitch"
        onEdited: on => root.presenter.destinationEnabled = on
    }

    // The account block: waiting for the browser, connected, or the sign-in button.
    RowLayout {
        objectName: "driveWaiting"
        visible: root.presenter.waitingShown
        spacing: 12
        Layout.fillWidth: true

        ProgressRing {
            label: root.presenter.waitingText
        }
        Label {
            text: root.presenter.waitingText
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        PillButton {
            objectName: "driveCancel"
            kind: PillKind.Quiet
            text: root.presenter.cancelTitle
            onClicked: root.presenter.cancelSignIn()
        }
    }
    UsageBar {
        objectName: "driveUsage"
        visible: root.presenter.connectedShown && root.presenter.usageShown
        fraction: root.presenter.usageFraction
        text: root.presenter.usageText
    }
    RowLayout {
        visible: root.presenter.connectedShown
        spacing: 26
        Layout.fillWidth: true

        PillButton {
            objectName: "driveDisconnect"
            kind: PillKind.Outline
            text: root.presenter.disconnectTitle
            onClicked: root.presenter.askDisconnect()
        }
        Metric {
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
    PillButton {
        id: signInButton
        objectName: "driveSignIn"
        visible: root.presenter.signInShown
        text: root.presenter.signInTitle
        onClicked: root.presenter.signIn()
    }

    ForecastLine {
        objectName: "driveForecast"
        shown: root.presenter.forecastShown
        warning: root.presenter.forecastWarning
        symbol: root.presenter.forecastSymbol
        text: root.presenter.forecastText
    }
    Label {
        objectName: "driveError"
        visible: root.presenter.errorShown
        text: root.presenter.errorText
        color: Theme.coral
        font.pixelSize: Theme.calloutSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    Divider {}
    RowLayout {
        spacing: 12
        Layout.fillWidth: true

        Label {
            text: root.presenter.folderLabel
        }
        Field {
            objectName: "driveFolderField"
            text: root.presenter.driveFolder
            onTextEdited: root.presenter.driveFolder = text
            Accessible.name: root.presenter.folderLabel
            Layout.fillWidth: true
            Layout.maximumWidth: 320
        }
        Item {
            Layout.fillWidth: true
        }
    }

    // The personal client, folded away until asked for.
    T.AbstractButton {
        id: disclosure
        objectName: "driveCredentialsToggle"
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        implicitWidth: disclosureRow.implicitWidth
        implicitHeight: disclosureRow.implicitHeight
        Accessible.role: Accessible.Button
        Accessible.name: root.presenter.credentialsTitle
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        onClicked: root.presenter.toggleCredentials()

        Row {
            id: disclosureRow
            spacing: 6

            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 9
                color: disclosure.hovered ? "white" : Theme.secondaryText
                rotation: root.credentialsReveal * 90
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.presenter.credentialsTitle
                textFormat: Text.PlainText
                color: disclosure.hovered ? "white" : Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }
        }
        FocusRing {
            anchors.fill: parent
            anchors.margins: -3
            radius: 6
            visible: disclosure.visualFocus
        }
    }
    // Eased as the chevron turns: the fields slide open and fade in.
    property real credentialsReveal: presenter.credentialsShown ? 1 : 0
    Behavior on credentialsReveal {
        NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
    }
    Item {
        objectName: "driveCredentials"
        visible: root.credentialsReveal > 0
        opacity: root.credentialsReveal
        clip: true
        implicitHeight: credentials.implicitHeight * root.credentialsReveal
        Layout.fillWidth: true

        ColumnLayout {
            id: credentials
            width: parent.width
            spacing: 8

            Label {
                text: root.presenter.credentialsNote
                color: Theme.secondaryText
                font.pixelSize: Theme.calloutSize
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Field {
                objectName: "driveClientIDField"
                placeholderText: root.presenter.clientIDPlaceholder
                text: root.presenter.clientID
                onTextEdited: root.presenter.clientID = text
                // The client is given before signing in: Return goes on to the sign-in.
                onAccepted: signInButton.activate()
                Layout.fillWidth: true
                Layout.maximumWidth: 420
            }
            Field {
                objectName: "driveClientSecretField"
                placeholderText: root.presenter.clientSecretPlaceholder
                secret: true
                text: root.presenter.clientSecret
                onTextEdited: root.presenter.clientSecret = text
                onAccepted: signInButton.activate()
                Layout.fillWidth: true
                Layout.maximumWidth: 420
            }
        }
    }
    Label {
        text: root.presenter.footnote
        color: Theme.tertiaryText
        font.pixelSize: Theme.captionSize
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    QuestionSheet {
        objectName: "driveQuestion"
        asked: root.presenter.disconnectAsked
        title: root.presenter.dialogTitle
        message: root.presenter.dialogMessage
        confirmText: root.presenter.dialogConfirm
        cancelText: root.presenter.dialogCancel
        onConfirmed: root.presenter.confirmDisconnect()
        onCancelled: root.presenter.cancelDisconnect()
    }
}
