import i18next from 'i18next';
import { truncateUtf16Safe } from '../../shared/text';

// How the publishing service's answer is judged. Besides the service's error
// statuses, a 200 answer that says in words that it failed is a failure.

export type PublishVerdict = { ok: true; result: unknown } | { ok: false; message: string };

const FAILURE_WORDS = new Set(['error', 'failed', 'fail', 'failure']);

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function parsedOrEmpty(body: string): unknown {
  try {
    return JSON.parse(body);
  } catch {
    return {};
  }
}

// The first message text of a `detail`: a text, or (a validation answer)
// a list of objects each with its `msg`.
function detailText(detail: unknown): string {
  if (typeof detail === 'string') return detail;
  if (Array.isArray(detail)) return detail.length > 0 ? detailText(detail[0]) : '';
  if (isPlainObject(detail)) return detailText(detail.msg ?? detail.message ?? '');
  return typeof detail === 'number' ? String(detail) : '';
}

export function judgePublishAnswer(status: number, body: string): PublishVerdict {
  if (status < 200 || status > 299) {
    const parsed = parsedOrEmpty(body);
    const detail = isPlainObject(parsed) ? detailText(parsed.detail) : '';
    return { ok: false, message: detail || 'Publish request failed' };
  }
  let result: unknown;
  try {
    result = JSON.parse(body);
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
  if (!isPlainObject(result)) return { ok: true, result };
  if (typeof result.status === 'string' && FAILURE_WORDS.has(result.status.trim().toLowerCase())) {
    const reason = detailText(result.detail) || detailText(result.message);
    return { ok: false, message: reason || JSON.stringify(result) };
  }
  const data = result.data;
  if (result.status === 'success' && isPlainObject(data) && data.message !== 'success') {
    if (data.code || (data.status && data.status !== 200)) return { ok: false, message: JSON.stringify(data) };
  }
  return { ok: true, result };
}

const MESSAGE_LIMIT = 100;

// The error toast's text: the failure's own message (an upload's command
// error as it came), cut at 100 characters.
export function publishFailureText(error: unknown): string {
  const text = error instanceof Error ? error.message : i18next.t('publishFailedReason');
  const message = text.length > MESSAGE_LIMIT ? `${truncateUtf16Safe(text, MESSAGE_LIMIT)}...` : text;
  return i18next.t('publishFailed', { message });
}
