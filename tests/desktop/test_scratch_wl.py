import time
from conftest import wait_for
from test_wayland import wayland_session, visibility, loaded

def test_explore(launch, wayland_session):
    app = launch(extra_env=dict(wayland_session, WAYLAND_DEBUG="1"), wait_window=False)
    wait_for(lambda: loaded(app.pid, "libqwayland"), 60, message="wl")
    time.sleep(8)
    print("hidden start:", visibility(app))
    second = launch(home=app.home, extra_env=wayland_session, wait_window=False)
    print("second exit", second.wait_exit(30))
    time.sleep(3)
    print("after wake:", visibility(app))
    err = app.stderr()
    import re
    lines = [l for l in err.splitlines() if "activation" in l or "set_minimized" in l or "unset" in l or "set_app_id" in l][:40]
    print("\n".join(lines))
    print("\n".join(l for l in err.splitlines() if "qt." in l or "activat" in l.lower())[:3000])
