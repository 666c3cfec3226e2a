// Texts the shared parts show: the gateway credential and the failure
// messages by error kind. Chinese, the same keys in the same order as the English ones.
export const sharedZh = {
  gatewayKeyMissing: '请先在设置中填写 AI 网关密钥',
  errorNetwork: '网络连接失败，请检查网络后重试',
  errorTimeout: '操作超时，请稍后重试',
  errorInvalidUrl: '链接无效，请检查后重试',
  errorIo: '读写本地文件失败，请检查磁盘空间和文件夹权限',
  errorConfig: '配置或数据格式无效，请检查设置',
  errorToolMissing: '缺少内置工具 {{tool}}，请重新安装应用',
  errorRequestFailed: '请求失败，请稍后重试',
  errorBadGateway: '上游网关错误（502），服务暂时不可用，请稍后重试。',
  errorGatewayTimeout: '上游生成超时（524），任务可能仍在上游处理中，请稍后重试。',
  errorDetail: '{{message}}（{{detail}}）',
};
