"""Signs requests with botocore's S3SigV4Auth, the reference the S3 signer is checked
against. Reads a JSON list of requests on stdin and writes the Authorization header of
each as a JSON list on stdout. Exits with 3 when botocore is not installed."""
import contextlib
import datetime
import json
import sys
from unittest import mock
from urllib.parse import quote

try:
    import botocore.auth
    import botocore.awsrequest
    import botocore.credentials
except ImportError:
    sys.exit(3)


class Config:
    def __init__(self, signed):
        self.s3 = {"payload_signing_enabled": signed}


@contextlib.contextmanager
def fixed_time(time):
    """Lets botocore sign at time: newer versions ask get_current_datetime, older ones
    datetime.datetime.utcnow of the module."""
    if hasattr(botocore.auth, "get_current_datetime"):
        with mock.patch.object(botocore.auth, "get_current_datetime", lambda: time):
            yield
        return
    fixed = mock.MagicMock(wraps=datetime)
    fixed.datetime.utcnow.return_value = time
    with mock.patch.object(botocore.auth, "datetime", fixed):
        yield


def sign(case):
    time = datetime.datetime.strptime(case["time"], "%Y%m%dT%H%M%SZ")
    url = "https://" + case["host"] + quote(case["path"], safe="/~")
    request = botocore.awsrequest.AWSRequest(
        method=case["method"],
        url=url,
        data=case["body"].encode("utf-8"),
        headers=dict(case["headers"]),
        params=dict(case["query"]),
    )
    request.context["client_config"] = Config(case["signed"])
    credentials = botocore.credentials.Credentials(case["access"], case["secret"])
    auth = botocore.auth.S3SigV4Auth(credentials, "s3", case["region"])
    with fixed_time(time):
        auth.add_auth(request)
    return request.headers["Authorization"]


json.dump([sign(case) for case in json.load(sys.stdin)], sys.stdout)
