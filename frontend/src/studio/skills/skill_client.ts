import i18next from 'i18next';
import type { SkillExecuteRequest } from '../../shared/bridge/commands/studio';
import { DEVICE_ID_KEY } from '../../shared/bridge/request_helpers';
import { apiErrorFromResponse } from '../../shared/errors/user_message';
import { gatewayAccessKey } from '../../shared/gateway_credential';
import { readStored } from '../../shared/storage';
import { configuredGatewayBase, executeSkillInShell, postSkillToGateway } from './api';

export const SKILL_APP_ID = 'tessellarium';
// The gateway's origin is a deployment value, like the native side's default.
export const GATEWAY_ORIGIN = 'https://gateway.relaydock.invalid';
export const SKILL_TIMEOUT_MS = 120_000;

export interface SkillOptions {
  signal?: AbortSignal;
  fileIds?: string[];
  model?: string;
}

// The project base: trailing slashes removed; the bare gateway origin gets
// "/v1/" and the application id.
export function skillBaseUrl(apiBase: string = `${GATEWAY_ORIGIN}/v1/${SKILL_APP_ID}`): string {
  const base = apiBase.replace(/\/+$/, '');
  return base.toLowerCase() === GATEWAY_ORIGIN.toLowerCase() ? `${base}/v1/${SKILL_APP_ID}` : base;
}

export function skillRequestBase(): Pick<SkillExecuteRequest, 'appId' | 'accessKey' | 'machineId'> {
  return { appId: SKILL_APP_ID, accessKey: gatewayAccessKey(), machineId: readStored(DEVICE_ID_KEY) ?? '' };
}

function isUsableAnswer(answer: unknown): boolean {
  return answer !== null && answer !== undefined && answer !== false && answer !== 0 && answer !== '';
}

interface TimedSignal {
  signal: AbortSignal;
  release(): void;
}

// Aborts after the limit with the time-out text, or with the caller's reason
// when the caller aborts, so that a cancel stays an abort and a time-out a message.
export function withSkillTimeout(callerSignal: AbortSignal | undefined, limitMs = SKILL_TIMEOUT_MS): TimedSignal {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new Error(i18next.t('skillTimeout'))), limitMs);
  const followCaller = () => controller.abort(callerSignal?.reason);
  if (callerSignal?.aborted) followCaller();
  else callerSignal?.addEventListener('abort', followCaller, { once: true });
  return {
    signal: controller.signal,
    release() {
      clearTimeout(timer);
      callerSignal?.removeEventListener('abort', followCaller);
    },
  };
}

// Where the page's own call goes: the base the shell is configured with,
// else (outside the shell) the built-in one.
async function configuredSkillBase(): Promise<string> {
  const configured = await configuredGatewayBase();
  return skillBaseUrl(typeof configured === 'string' && configured.trim() !== '' ? configured : undefined);
}

async function callGatewayDirectly(request: SkillExecuteRequest, callerSignal?: AbortSignal): Promise<unknown> {
  const timed = withSkillTimeout(callerSignal);
  try {
    const response = await postSkillToGateway(await configuredSkillBase(), request, timed.signal);
    if (!response.ok) throw await apiErrorFromResponse(response, i18next.t('skillFailed'));
    return (await response.json()) as unknown;
  } catch (error) {
    // The abort's own reason, whichever form the browser rejected with.
    if (timed.signal.aborted) throw timed.signal.reason;
    throw error;
  } finally {
    timed.release();
  }
}

// Runs a gateway skill: through the native command inside the desktop shell
// (which cannot be aborted), else straight to the gateway.
export async function callSkill(skillId: string, params: unknown, options: SkillOptions = {}): Promise<unknown> {
  const request: SkillExecuteRequest = {
    ...skillRequestBase(),
    skillId,
    params,
    ...(options.fileIds !== undefined && { fileIds: options.fileIds }),
    ...(options.model !== undefined && { model: options.model }),
  };
  let local;
  try {
    local = await executeSkillInShell(request);
  } catch (error) {
    throw new Error((error instanceof Error && error.message) || i18next.t('skillFailed'), { cause: error });
  }
  if (local.available && isUsableAnswer(local.result)) return local.result;
  return callGatewayDirectly(request, options.signal);
}
