import Quillmar
import Quillmar.Kit

// The 24-hour dial over the one model: the overview shows it at 236, the tray panel at 86.
TimeDial {
    id: root
    required property AppModel app

    running: presenter.running
    fraction: presenter.fraction
    litTicks: presenter.litTicks
    value: presenter.value
    caption: presenter.caption
    nowFraction: presenter.nowFraction

    TimeDialPresenter {
        id: presenter
        model: root.app
        now: Clock.now
    }
}
