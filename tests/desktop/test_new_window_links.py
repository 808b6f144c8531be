# SPDX-License-Identifier: MIT
"""Links that ask for a new window open in the user's browser (http, https, mailto) or nowhere."""
import time

from conftest import LIVE_URL, wait_for
from fake_opener import fake_browser, opener_env


def test_new_window_links_go_to_the_browser_and_the_window_stays(launch, platform, tmp_path):
    platform.up()
    bin_dir, record = fake_browser(tmp_path)
    app = launch(extra_env=opener_env(bin_dir))
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    for url in ["https://example.org/a", "mailto:someone@example.org", "file:///etc/passwd",
                "javascript:alert(1)", "http://example.org/b"]:
        devtools.evaluate(f"window.open({url!r}, '_blank'); true", await_promise=False)
    opened = wait_for(lambda: record.exists() and len(record.read_text().split()) >= 3 and
                      record.read_text().split(), 20, message="the browser to be asked")
    time.sleep(1)  # anything else that would be opened arrives by now
    assert sorted(record.read_text().split()) == sorted(
        ["https://example.org/a", "mailto:someone@example.org", "http://example.org/b"])
    assert devtools.current_url() == LIVE_URL
    assert len(devtools.targets()) == 1  # no second web view was made
