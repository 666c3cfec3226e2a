import i18next from 'i18next';
import { toUserMessage } from '../../shared/errors/user_message';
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
    return { ok: false, message: detail || i18next.t('publishRequestFailed') };
  }
  let result: unknown;
  try {
    result = JSON.parse(body);
  } catch {
    return { ok: false, message: i18next.t('publishAnswerUnreadable') };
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

// The error toast's text: the core's failures (an error kind and its
// detail) worded by toUserMessage, the service's own words as they came.
export function publishFailureText(error: unknown): string {
  const reason = i18next.t('publishFailedReason');
  const text = error instanceof Error ? toUserMessage(error, reason) : reason;
  const message = text.length > MESSAGE_LIMIT ? `${truncateUtf16Safe(text, MESSAGE_LIMIT)}...` : text;
  return i18next.t('publishFailed', { message });
}
