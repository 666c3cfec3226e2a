export const DEFAULT_FALLBACK = '请求失败，请稍后重试';
export const BAD_GATEWAY_TEXT = '上游网关错误（502），服务暂时不可用，请稍后重试。';
export const GATEWAY_TIMEOUT_TEXT = '上游生成超时（524），任务可能仍在上游处理中，请稍后重试。';

const TOOL_FAILED = 'tool_failed:';
const MAX_UNWRAP_PASSES = 4;
// A caught value can be a cyclic object; flattening stops this deep so that
// building an error line never overflows the stack.
const MAX_FLATTEN_DEPTH = 8;

export class ApiError extends Error {
  readonly status: number;
  readonly payload: unknown;

  constructor(message: string, status: number, payload: unknown) {
    super(message);
    this.name = 'ApiError';
    this.status = status;
    this.payload = payload;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null;
}

function nonEmptyText(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

function flatten(value: unknown, depth: number): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (depth >= MAX_FLATTEN_DEPTH) return '';
  if (Array.isArray(value)) return value.map((item) => flatten(item, depth + 1)).join(' ');
  if (isObject(value)) {
    return Object.entries(value)
      .map(([key, item]) => `${key} ${flatten(item, depth + 1)}`)
      .join(' ');
  }
  return '';
}

export function flattenErrorPayload(value: unknown): string {
  return flatten(value, 0);
}

export function parseJsonOrNull(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

export function extractErrorMessage(payload: unknown): string {
  if (!isObject(payload)) return flattenErrorPayload(payload);
  const inner = payload.error;
  if (isObject(inner)) {
    for (const key of ['message', 'detail', 'code', 'type']) {
      const text = nonEmptyText(inner[key]);
      if (text !== null) return text;
    }
  }
  for (const key of ['message', 'detail', 'error']) {
    const text = nonEmptyText(payload[key]);
    if (text !== null) return text;
  }
  return flattenErrorPayload(payload);
}

function startText(failure: unknown): string {
  if (failure instanceof ApiError) return extractErrorMessage(failure.payload) || failure.message;
  if (failure instanceof Error) return failure.message;
  return extractErrorMessage(failure);
}

export function unwrapErrorText(failure: unknown): string {
  let text = startText(failure);
  for (let pass = 0; pass < MAX_UNWRAP_PASSES; pass += 1) {
    text = text.trim();
    const marker = text.indexOf(TOOL_FAILED);
    if (marker >= 0) {
      text = text.slice(marker + TOOL_FAILED.length);
      continue;
    }
    const parsed = parseJsonOrNull(text);
    if (parsed === null) break;
    const inner = extractErrorMessage(parsed);
    if (inner === '' || inner === text) break;
    text = inner;
  }
  return text.trim();
}

export function stripHtmlToText(text: string): string {
  return text
    .replace(/<script\b[\s\S]*?<\/script\s*>/gi, ' ')
    .replace(/<style\b[\s\S]*?<\/style\s*>/gi, ' ')
    .replace(/<[^>]*>/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
}

export function friendlyErrorText(failure: unknown, fallback: string, status?: number): string {
  const text = unwrapErrorText(failure) || fallback;
  const lower = text.toLowerCase();
  if (
    status === 502 ||
    (lower.includes('bad gateway') && lower.includes('502')) ||
    lower.includes('request failed with status code 502')
  ) {
    return BAD_GATEWAY_TEXT;
  }
  if (
    status === 524 ||
    lower.includes('request failed with status code 524') ||
    (lower.includes('524') && lower.includes('bad_response_status_code'))
  ) {
    return GATEWAY_TIMEOUT_TEXT;
  }
  if (lower.includes('<html') || lower.includes('<!doctype')) {
    return stripHtmlToText(text) || fallback;
  }
  return text;
}

// The one line a screen shows for a failure.
export function toUserMessage(failure: unknown, fallback: string = DEFAULT_FALLBACK): string {
  return friendlyErrorText(failure, fallback, failure instanceof ApiError ? failure.status : undefined);
}

export async function apiErrorFromResponse(
  response: Response,
  fallback: string = DEFAULT_FALLBACK,
): Promise<ApiError> {
  // A body that cannot be read counts as empty.
  const text = await response.text().catch(() => '');
  let payload: unknown = undefined;
  if (text !== '') {
    const parsed = parseJsonOrNull(text);
    payload = parsed ? parsed : text;
  }
  const message = friendlyErrorText(payload === undefined ? text : payload, fallback, response.status);
  return new ApiError(message, response.status, payload);
}

export async function ensureOk(response: Response, fallback?: string): Promise<void> {
  if (response.status >= 200 && response.status <= 299) return;
  throw await apiErrorFromResponse(response, fallback ?? DEFAULT_FALLBACK);
}
