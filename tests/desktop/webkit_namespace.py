# SPDX-License-Identifier: MIT
"""What a network namespace of a test needs before a WebKitGTK program starts in it.

- Trust: WebKitGTK (GnuTLS) reads only /etc/ssl/certs/ca-certificates.crt, not the NSS database of HOME.
  `ip netns exec` bind-mounts each entry of /etc/netns/NAME over /etc, so an ssl folder there with the
  system bundle plus the test CA (and a copy of openssl.cnf) is seen by the namespace's programs only.
- Names: GLib's resolver asks with AI_ADDRCONFIG and finds no address while lo holds only 127.0.0.1;
  a second loopback address makes the namespace's hosts file answer.
Call before the program is started: the mounts are made when `ip netns exec` runs it.
"""
import pathlib
import shutil
import subprocess

SYSTEM_SSL = pathlib.Path("/etc/ssl")
SECOND_LOOPBACK = "127.255.255.254/32"


def prepare(netns_name, ca_pem):
    ssl = pathlib.Path("/etc/netns") / netns_name / "ssl"
    (ssl / "certs").mkdir(parents=True, exist_ok=True)
    bundle = (SYSTEM_SSL / "certs" / "ca-certificates.crt").read_bytes()
    (ssl / "certs" / "ca-certificates.crt").write_bytes(bundle + b"\n" + pathlib.Path(ca_pem).read_bytes())
    if (SYSTEM_SSL / "openssl.cnf").exists():
        shutil.copy(SYSTEM_SSL / "openssl.cnf", ssl / "openssl.cnf")
    subprocess.run(["ip", "-n", netns_name, "addr", "add", SECOND_LOOPBACK, "dev", "lo"], check=True)
