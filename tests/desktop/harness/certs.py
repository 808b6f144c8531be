# SPDX-License-Identifier: MIT
"""A throw-away certificate authority and the platform's certificate, made with openssl."""
import subprocess

from .locations import PLATFORM_NAMES


def make_certs(folder, ca_name):
    """A throw-away CA called ca_name and a certificate for the platform's names signed by it, in folder:
    ca.pem, server.pem and server.key."""
    def ssl_run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True, timeout=60)
    ssl_run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
            "-days", "2", "-subj", f"/CN={ca_name}")
    ssl_run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=app.quillomar.ai")
    (folder / "san.ext").write_text("subjectAltName=" + ",".join(f"DNS:{n}" for n in PLATFORM_NAMES) +
                                    "\nextendedKeyUsage=serverAuth\n")
    ssl_run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "san.ext")
    return folder

