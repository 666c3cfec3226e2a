import i18next from 'i18next';
import { writeStored } from '../../shared/storage';
import type { FinalContent } from '../../shared/workflow_snapshot';
import { postToPublishService } from './api';
import { judgePublishAnswer } from './publish_answer';
import { uploadMediaForPublish } from './publish_media';
import { acceptsTemplate, fillPublishTemplate, type PublishPayload, unquotedPlaceholderError } from './publish_template';
import { maskTemplateSecrets, templateSecrets } from './template_secrets';

// One publish run: local media uploaded, the payload filled into the user's
// template, and the filled command handed to the local publishing service.
// The template usually holds a webhook key: it is stored locally and never
// written to the console; the console shows the payload.

export const PUBLISH_TEMPLATE_KEY = 'app_publish_curl';
export const PUBLISH_SERVICE_ORIGIN = 'http://127.0.0.1:8000';

export interface PublishRequest {
  platform: string;
  contentType: string;
  finalContent: FinalContent | null;
  template: string;
  serviceOrigin?: string;
  // Called with the content that now remembers its public URLs.
  onContentUpdated: (content: FinalContent) => void;
}

function payloadContent(content: unknown): string {
  return typeof content === 'string' ? content : JSON.stringify(content ?? null);
}

export function publishSuccessText(uploadedCount: number): string {
  return uploadedCount > 0 ? i18next.t('publishUploadedAndPushed', { uploaded: uploadedCount }) : i18next.t('publishPushed');
}

// Resolves with the success text; rejects with the failure.
export async function runPublish(request: PublishRequest): Promise<string> {
  writeStored(PUBLISH_TEMPLATE_KEY, request.template);
  if (!acceptsTemplate(request.template)) throw new Error(unquotedPlaceholderError());

  const media = await uploadMediaForPublish(request.finalContent);
  if (media.updatedContent && media.updatedContent !== request.finalContent) request.onContentUpdated(media.updatedContent);

  const payload: PublishPayload = {
    platform: request.platform,
    contentType: request.contentType,
    content: payloadContent(media.publishContent),
  };
  console.log('准备发送的原始 Payload 数据:', payload);
  const filled = fillPublishTemplate(request.template, payload);
  if (!filled.ok) throw new Error(filled.error);
  if (filled.warning) console.warn(filled.warning);

  const response = await postToPublishService(request.serviceOrigin ?? PUBLISH_SERVICE_ORIGIN, filled.command);
  // The service may echo the filled command: its answer is shown and logged
  // only with the template's secrets masked.
  const secrets = templateSecrets(request.template);
  const body = maskTemplateSecrets(response.text, secrets);
  const verdict = judgePublishAnswer(response.status, body);
  if (!verdict.ok) {
    console.error(response.ok ? 'Publish result:' : 'Backend error response:', body);
    throw new Error(verdict.message);
  }
  console.log('Publish result:', verdict.result);
  return publishSuccessText(media.uploadedCount);
}
