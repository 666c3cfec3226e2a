import { apiFetch, jsonRequestHeaders } from '../../shared/bridge/request_helpers';
import { ensureOk } from '../../shared/errors/user_message';

// The workspace's one call, shared by the steps: the gateway's rewrite of
// one piece of a creation (an outline entry, a page, an article's paragraph
// or component) by the user's instruction.
export async function requestOutlineEdit(targetType: string, originalText: string, instruction: string, context: string): Promise<string> {
  const response = await apiFetch('/api/outline/modify', {
    method: 'POST',
    headers: jsonRequestHeaders(),
    body: JSON.stringify({ target_type: targetType, original_text: originalText, user_instruction: instruction, context }),
  });
  // No fallback of its own: the control that asked shows its text.
  await ensureOk(response, '');
  const answer = (await response.json()) as { modified_text?: unknown };
  return typeof answer.modified_text === 'string' ? answer.modified_text : '';
}
