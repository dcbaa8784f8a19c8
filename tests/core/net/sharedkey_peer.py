"""Signs requests with the Azure storage SDK's SharedKey policy, the reference the Blob
service signer is checked against. Reads a JSON list of requests (with their x-ms-date
and x-ms-version headers) on stdin and writes the Authorization header of each as a JSON
list on stdout. Exits with 3 when the SDK is not installed."""
import json
import sys
from urllib.parse import quote, urlencode

try:
    from azure.core.pipeline import PipelineContext, PipelineRequest
    from azure.core.pipeline.transport import HttpRequest
    from azure.storage.blob._shared.authentication import SharedKeyCredentialPolicy
except ImportError:
    sys.exit(3)


def sign(case):
    url = "https://" + case["host"] + quote(case["path"], safe="/~")
    if case["query"]:
        url += "?" + urlencode([tuple(pair) for pair in case["query"]], quote_via=quote)
    request = PipelineRequest(HttpRequest(case["method"], url, headers=dict(case["headers"])), PipelineContext(None))
    SharedKeyCredentialPolicy(case["account"], case["key"]).on_request(request)
    return request.http_request.headers["Authorization"]


json.dump([sign(case) for case in json.load(sys.stdin)], sys.stdout)
